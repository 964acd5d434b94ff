// Archive names from the three lists: the URL they are fetched from and the local name they are
// saved under. Any name gives a URL with nothing a URL path cannot hold; any URL gives either no
// local name or one plain file name that no system reads as more (no separator of either kind, no
// drive, no ':', nothing Windows refuses or gives to another file, none of the launcher's own
// names), which joined onto the download folder stays one file inside it; and a plain file name
// survives the way there and back unchanged, so what is fetched is what is saved.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/errors.h"
#include "base/utf8_path.h"
#include "files/entry_names.h"
#include "files/launcher_names.h"
#include "files/path_inside.h"
#include "flow/patch_step.h"
#include "fuzz_support.h"

namespace {

// The plain name's own checks, written out apart from PlainFileName.
bool SafeLocalName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameComponent ||
        name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos ||
        WindowsNameProblem(name) != nullptr || IsShortNameShape(name) || IsLauncherName(name))
        return false;
    // Joined onto a folder, it is one file right inside it.
    const std::filesystem::path folder = std::filesystem::path("game") / ".zorv-downloads";
    try {
        const std::filesystem::path joined = PathInside(folder, name);
        return joined.parent_path() == folder && Utf8FromPath(joined.filename()) == name;
    } catch (const FileError&) {
        return false;
    }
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
    FUZZ_CHECK(fromUrl.empty() || SafeLocalName(fromUrl));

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
        FUZZ_CHECK(local.empty() || SafeLocalName(local));
        std::string why;
        if (PlainFileName(bytes, why)) FUZZ_CHECK(local == bytes);
    }
    return 0;
}
