#include "archive_check.h"

#include "base/utf8_thread_locale.h"
#include "files/crc32.h"
#include "files/entry_names.h"
#include "install/archive_extract.h"
#include "install/archive_probe.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// The archive's files by their normal names, with the CRC-32 each was checked against; nothing
// when only an install can tell (our own reader does not decode the archive).
std::optional<std::map<std::string, std::uint32_t>> Probe(const fs::path& archive,
                                                          ArchiveCheck& out) {
    try {
        return ProbeArchive(archive);
    } catch (const std::exception& e) {
        out.why = e.what();
        return std::nullopt;
    }
}

}  // namespace

ArchiveCheck CheckArchive(const fs::path& archive, const std::vector<std::string>& files) {
    ArchiveCheck out;
    Utf8ThreadLocale utf8;
    // Our own reader checks everything an install checks but the disk, without writing.
    if (const auto probed = Probe(archive, out)) {
        out.installable = true;
        for (const std::string& asked : files) {
            std::string rel, why;
            const auto found =
                NormaliseEntryName(asked, rel, why) ? probed->find(rel) : probed->end();
            if (found != probed->end())
                out.checksums[asked] = found->second;
            else
                out.checksums[asked] = std::nullopt;
        }
        return out;
    }
    if (!out.why.empty()) return out;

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
