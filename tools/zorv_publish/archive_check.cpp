#include "archive_check.h"

#include <algorithm>

#include "archive_extract.h"
#include "crc32.h"
#include "scratch_folder.h"
#include "utf8_thread_locale.h"

namespace fs = std::filesystem;

ArchiveCheck CheckArchive(const fs::path& archive, const std::vector<std::string>& files) {
    ArchiveCheck out;
    Utf8ThreadLocale utf8;
    ScratchFolder game;
    try {
        ExtractArchive(archive, game.path());
    } catch (const std::exception& e) {
        out.why = e.what();
        return out;
    }
    out.installable = true;
    const CCrc32 crc;
    for (std::string rel : files) {
        const std::string asked = rel;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        std::uint32_t value = 0;
        std::error_code ec;
        const fs::path installed = game.path() / fs::path(rel).relative_path();
        if (fs::is_regular_file(installed, ec) && crc.FileChecksum(installed, value))
            out.checksums[asked] = value;
        else
            out.checksums[asked] = std::nullopt;
    }
    return out;
}
