// The cost of a publisher signature on a download, for benchmarks:
//   zorv-sig-bench sign FILE NAME KEYFILE    signs FILE as "dat/NAME" into FILE.sig with the key
//                                             in KEYFILE (made when missing); prints the public key
//   zorv-sig-bench download URL FILE [KEY NAME]
//                                             downloads URL into FILE as the patch step does; with
//                                             KEY, hashes it on the way and checks URL.sig
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "download/archive_download.h"
#include "signature/archive_signature_check.h"
#include "signature/content_hash.h"
#include "signature/secret_key.h"

namespace {

int Sign(const char* file, const char* name, const char* keyFile) {
    if (!std::filesystem::exists(keyFile)) SecretKey::Generate().WriteFile(keyFile);
    const SecretKey key = SecretKey::ReadFile(keyFile);
    ContentHasher hasher;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
        hasher.Update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    std::ofstream(std::string(file) + ".sig")
        << SignFile(key, std::string("dat/") + name, hasher.Final());
    std::printf("%s\n", PublicKeyText(key.Public()).c_str());
    return 0;
}

int Download(const char* url, const char* file, const char* keyText, const char* name) {
    PublisherKeys keys;
    std::string why;
    if (keyText && !ParsePublicKeyList(keyText, keys, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    std::atomic<int> cancel{0};
    ArchiveDownload request;
    request.urls = {url};
    request.file = file;
    request.userAgent = "zorv-bench";
    request.cancel = &cancel;
    request.resume = false;
    ArchiveSignatureCheck check(keys, name ? name : "", request.urls, "zorv-bench");
    request.observers = check.Observers();
    std::filesystem::remove(file);
    DownloadArchive(request, {});
    const SignatureStatus status = check.Check();
    if (status != SignatureStatus::Good) {
        std::fprintf(stderr, "%s\n", check.RefusalText(status).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && !std::strcmp(argv[1], "sign")) return Sign(argv[2], argv[3], argv[4]);
    if (argc == 4 && !std::strcmp(argv[1], "download"))
        return Download(argv[2], argv[3], nullptr, nullptr);
    if (argc == 6 && !std::strcmp(argv[1], "download"))
        return Download(argv[2], argv[3], argv[4], argv[5]);
    std::fputs("usage: zorv-sig-bench sign FILE NAME KEYFILE | download URL FILE [KEY NAME]\n",
               stderr);
    return 2;
}
