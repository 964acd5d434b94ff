/*
 * Runs an install's entry list check, then a full test decode of the same source, and pairs each
 * file name with its CRC. Unsupported archives end in nullopt, while other errors reach the
 * caller.
 */
#include "install/archive_probe.h"

#include "base/utf8_path.h"
#include "install/entry_list_check.h"
#include "install/staged_archive.h"
#include "sevenzip/byte_source.h"
#include "sevenzip/sevenzip_extract.h"
#include "sevenzip/sevenzip_index.h"

std::optional<std::map<std::string, std::uint32_t>> ProbeArchive(
    const std::filesystem::path& archive, const std::atomic<bool>* stop) {
    const sevenzip::FileSource source(archive);
    try {
        ListOwnEntries(source, Utf8FromPath(archive.filename()), stop);
    } catch (const SevenZipUnsupported&) {
        return std::nullopt;
    }
    const SevenZipResult result = TestSevenZip(source, stop, DecodeThreads());
    // The decoder reports unsupported data in its result here, not by the exception caught above,
    // so this case needs its own return.
    if (result.unsupported) return std::nullopt;
    std::map<std::string, std::uint32_t> files;
    for (const SevenZipEntry& entry : result.entries)
        if (!entry.directory) files[entry.name] = entry.crc;
    return files;
}
