// Archive names from the version and file-check lists: the URL they are fetched from and the
// local name they are saved under. Any name gives a URL with nothing a URL path cannot hold;
// any URL gives either no local name or a plain file name; and a plain file name survives the
// way there and back unchanged, so what is fetched is what is saved.
#include <cstdint>
#include <string>

#include "flow/patch_step.h"
#include "fuzz_support.h"

namespace {

bool PlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool UrlPathByte(unsigned char c) {
    return c > 0x20 && c < 0x7F &&
           std::string("\"#<>\\^`{|}").find(static_cast<char>(c)) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = FuzzBytes(data, size);

    // The bytes as a URL, as g_strPatchUrl could hold one.
    const std::string fromUrl = LocalArchiveName(bytes);
    FUZZ_CHECK(fromUrl.empty() || PlainFileName(fromUrl));

    // The bytes as a list's archive name, under each kind of base address.
    for (const char* base : {"http://127.0.0.1:8717", "http://127.0.0.1:8717/mirror/2"}) {
        const std::string url = PatchUrl(base, bytes);
        const std::string prefix = std::string(base) + "/Launcher/dat/";
        FUZZ_CHECK(url.compare(0, prefix.size(), prefix) == 0);
        for (std::size_t i = prefix.size(); i < url.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(url[i]);
            FUZZ_CHECK(UrlPathByte(c) && c != '?');
        }
        const std::string local = LocalArchiveName(url);
        FUZZ_CHECK(local.empty() || PlainFileName(local));
        if (PlainFileName(bytes)) FUZZ_CHECK(local == bytes);
    }
    return 0;
}
