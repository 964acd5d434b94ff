// What the headers of a 7z archive say: where each folder's packed bytes lie, how they are
// coded, and which files come out of them. Only the shapes this reader decodes are kept; any
// other coder or layout makes the index reader answer SevenZipUnsupported.
#pragma once

#include <time.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The archive is sound as far as we can tell but uses something this reader does not decode
// (another coder, encryption, a layout 7-Zip does not write): libarchive reads it instead.
class SevenZipUnsupported : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace sevenzip {

enum class Method { Copy, Lzma, Lzma2 };

// One folder: one packed stream, one coder, optionally the x86 branch filter behind it.
struct Folder {
    Method method = Method::Copy;
    bool bcj = false;                 // x86 branch converter after the coder
    std::vector<std::uint8_t> props;  // the coder's properties (1 byte LZMA2, 5 bytes LZMA)
    std::uint64_t packOffset = 0;     // from the start of the archive file
    std::uint64_t packSize = 0;
    std::uint64_t unpackSize = 0;
    bool hasCrc = false;
    std::uint32_t crc = 0;
    std::vector<std::uint32_t> files;  // the entries whose bytes it holds, in order
};

struct Entry {
    std::string name;  // as stored, converted to UTF-8, not yet normalised
    bool directory = false;
    bool hasStream = false;  // has data in a folder (else an empty file or a folder)
    std::uint64_t size = 0;
    bool hasCrc = false;
    std::uint32_t crc = 0;
    std::uint32_t folder = 0;        // with hasStream
    std::uint64_t folderOffset = 0;  // with hasStream: where its bytes start in the folder
    bool hasMtime = false;
    std::uint64_t mtime = 0;  // Windows FILETIME: 100 ns steps since 1601-01-01
    bool hasAttributes = false;
    std::uint32_t attributes = 0;  // Windows attributes; Unix mode in the high half if 0x8000
};

struct Index {
    std::vector<Folder> folders;
    std::vector<Entry> entries;
};

// Limits on what a header may claim before anything is allocated for it.
inline constexpr std::uint64_t kMaxHeaderSize = 64u << 20;  // the end header, packed or not
inline constexpr std::uint64_t kMaxEntries = 1u << 20;
inline constexpr std::uint32_t kMaxDictionary = 1536u << 20;  // 7-Zip's largest

// A Windows FILETIME (100 ns steps since 1601-01-01) as a Unix time.
inline timespec FromFileTime(std::uint64_t filetime) {
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
    timespec t{};
    t.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(filetime / 10000000) -
                                   kSecondsFrom1601To1970);
    t.tv_nsec = static_cast<long>(filetime % 10000000) * 100;
    return t;
}

}  // namespace sevenzip
