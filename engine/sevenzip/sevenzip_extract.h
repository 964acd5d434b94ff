// Our own reader of 7z archives for the coders 7-Zip uses by default (LZMA2, LZMA, the x86
// branch filter, Copy). It reads the archive's index itself, so it knows where every folder and
// every independent block of an LZMA2 stream lies, and decodes them on several cores at once.
// Anything else it answers as unsupported, and the caller reads the archive with libarchive.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct SevenZipEntry {
    std::string name;  // normalised: components joined by "/"
    bool directory = false;
    bool hasUnixMode = false;
    mode_t mode = 0;        // the stored permission bits (07777), with hasUnixMode
    std::uint32_t crc = 0;  // of a file's content (0 for an empty file), checked against it
};

struct SevenZipResult {
    bool unsupported = false;            // nothing was written: read the archive another way
    std::string why;                     // with unsupported: what this reader does not decode
    std::vector<SevenZipEntry> entries;  // in archive order
};

// Decodes `archive` into `stagingDir` (an existing, empty folder of the caller's): every entry
// lands under its normalised name, files with their permission bits (ModeForNewFile rules) and
// modification times; folders are created, with no particular mode. Every file's CRC-32 has
// been checked when this returns. Throws ExtractError when the archive is damaged, a name may
// not be extracted, a checksum fails or the disk fails; ExtractStopped when `stop` was set (checked
// at least every few milliseconds of work); what was written by then stays in `stagingDir` for the
// caller to remove. `threads` 0 means one per core.
SevenZipResult ExtractSevenZip(const std::filesystem::path& archive,
                               const std::filesystem::path& stagingDir,
                               const std::atomic<bool>* stop, unsigned threads);

namespace sevenzip {
class ByteSource;
}

// The same from any source of the archive's bytes, for example an ArrivingSource over a file
// that is still being downloaded: folders are decoded in archive order as their bytes arrive.
SevenZipResult ExtractSevenZip(const sevenzip::ByteSource& source,
                               const std::filesystem::path& stagingDir,
                               const std::atomic<bool>* stop, unsigned threads);

// Reads the whole archive as ExtractSevenZip does, names and every file's CRC-32 checked,
// without writing anything.
SevenZipResult TestSevenZip(const sevenzip::ByteSource& source, const std::atomic<bool>* stop,
                            unsigned threads);
