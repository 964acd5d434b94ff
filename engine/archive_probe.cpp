/*
 * Lists an archive's entries, then test-decodes it, and maps file names to checksums; an
 * unsupported format found in either step gives nullopt, while other exceptions reach the caller.
 */
#include "archive_probe.h"

#include "byte_source.h"
#include "entry_list_check.h"
#include "sevenzip_extract.h"
#include "sevenzip_index.h"
#include "staged_archive.h"

std::optional<std::map<std::string, std::uint32_t>> ProbeArchive(
    const std::filesystem::path& archive, const std::atomic<bool>* stop) {
    const sevenzip::FileSource source(archive);
    try {
        ListOwnEntries(source, archive.filename().string(), stop);
    } catch (const SevenZipUnsupported&) {
        return std::nullopt;
    }
    const SevenZipResult result = TestSevenZip(source, stop, DecodeThreads());
    if (result.unsupported) return std::nullopt;
    std::map<std::string, std::uint32_t> files;
    // Folders are left out, and a repeated name keeps its last entry's checksum.
    for (const SevenZipEntry& entry : result.entries)
        if (!entry.directory) files[entry.name] = entry.crc;
    return files;
}
