#include "site_signing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>

#include "atomic_write.h"
#include "base/errors.h"
#include "publish_error.h"
#include "signature/content_hash.h"
#include "signature/signature_check.h"
#include "signature/signature_fetch.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLists[] = {"svl.evp", "ipl.evp", "vsl.evp"};

// The hash of a file, read once in large pieces.
ContentHash HashFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw PublishError(path.string() + ": " + std::strerror(errno));
    ContentHasher hasher;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw PublishError(path.string() + ": " + std::strerror(err));
        }
        if (n == 0) break;
        hasher.Update(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return hasher.Final();
}

// The quoted fields of a list, by the launcher's rule: every double quote counts.
std::vector<std::string> QuotedFields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = text.find('"', at);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string::npos) break;
        fields.push_back(text.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return fields;
}

// A signature file on the site: read from the folder, or fetched as the launcher fetches it.
std::optional<std::string> SiteSignature(SiteSource& source, const std::string& launcherPath) {
    const std::string dat = source.Where("");  // "Launcher/dat/" or "<base>/Launcher/dat/"
    if (dat.rfind("http://", 0) == 0 || dat.rfind("https://", 0) == 0)
        return FetchSignatureFile(dat.substr(0, dat.size() - 4) + launcherPath + ".sig",
                                  "zorv-publish");
    std::string bytes, why;
    if (!source.List("/Launcher/" + launcherPath + ".sig", bytes, why)) return std::nullopt;
    return bytes;
}

}  // namespace

void SignSiteFiles(const SiteLayout& site, const std::vector<fs::path>& files,
                   const SecretKey& key) {
    const fs::path launcher = fs::absolute(site.Launcher()).lexically_normal();
    for (const fs::path& file : files) {
        const fs::path relative =
            fs::absolute(file).lexically_normal().lexically_relative(launcher);
        if (relative.empty() || *relative.begin() == "..")
            throw PublishError(file.string() + ": not under " + launcher.string());
        const std::string signature = SignFile(key, relative.generic_string(), HashFile(file));
        WriteFileReplacing(fs::path(file.string() + ".sig"), signature);
    }
}

std::vector<fs::path> SignableSiteFiles(const SiteLayout& site) {
    std::vector<fs::path> files;
    for (const char* list : kLists) {
        std::error_code ec;
        if (fs::is_regular_file(site.Launcher() / list, ec))
            files.push_back(site.Launcher() / list);
    }
    std::error_code ec;
    std::set<fs::path> archives;
    for (const auto& entry : fs::directory_iterator(site.Dat(), ec)) {
        const fs::path& path = entry.path();
        if (entry.is_regular_file() && path.extension() != ".sig" &&
            path.filename().string()[0] != '.')
            archives.insert(path);
    }
    files.insert(files.end(), archives.begin(), archives.end());
    return files;
}

std::vector<SiteProblem> VerifySiteSignatures(SiteSource& source, const PublisherKeys& keys) {
    std::vector<SiteProblem> problems;
    const auto check = [&](const std::string& path, const ContentHash& hash) {
        try {
            const SignatureStatus status =
                VerifySignature(keys, path, hash, SiteSignature(source, path));
            if (status != SignatureStatus::Good)
                problems.push_back({"Launcher/" + path + ".sig", SignatureReason(status)});
        } catch (const std::exception& e) {
            problems.push_back({"Launcher/" + path + ".sig", e.what()});
        }
    };
    std::set<std::string> archives;
    for (const char* list : kLists) {
        std::string bytes, why;
        if (!source.List(std::string("/Launcher/") + list, bytes, why)) continue;
        check(list, HashContent(bytes));
        const std::vector<std::string> fields = QuotedFields(bytes);
        const std::string name = list;
        const std::size_t step = name == "svl.evp" ? 4 : name == "ipl.evp" ? 3 : 1;
        const std::size_t first = name == "svl.evp" ? 3 : name == "ipl.evp" ? 2 : 0;
        for (std::size_t i = first; i < fields.size(); i += step)
            if (!fields[i].empty()) archives.insert(fields[i]);
    }
    for (const std::string& name : archives) {
        fs::path local;
        std::string why;
        if (!source.Archive(name, local, why)) continue;
        check("dat/" + name, HashFile(local));
    }
    return problems;
}

SecretKey ReadKeyOption(const std::string& file) {
    try {
        return SecretKey::ReadFile(file);
    } catch (const FileError& e) {
        throw PublishError(std::string("--key ") + e.what());
    }
}

PublisherKeys ParseKeyOptions(const std::vector<std::string>& texts) {
    PublisherKeys keys;
    for (const std::string& text : texts) {
        PublicKey key;
        std::string why;
        if (!ParsePublicKey(text, key, why)) throw PublishError("--public-key: " + why);
        keys.push_back(key);
    }
    return keys;
}
