#include "archive_check.h"

#include "archive_extract.h"
#include "crc32.h"
#include "entry_names.h"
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
    for (const std::string& asked : files) {
        std::string rel, why;
        std::uint32_t value = 0;
        std::error_code ec;
        if (NormaliseEntryName(asked, rel, why) && fs::is_regular_file(game.path() / rel, ec) &&
            crc.FileChecksum(game.path() / rel, value))
            out.checksums[asked] = value;
        else
            out.checksums[asked] = std::nullopt;
    }
    return out;
}
