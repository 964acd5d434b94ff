// Writes 7z archives whose entries 7-Zip itself would never store (names leading out of the
// folder, absolute names, links, the same name twice, names too long for any file system, sizes
// the data does not have), to test that extraction refuses them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct RawEntry {
    std::string name;
    std::string content = {};     // for a file
    std::string linkTarget = {};  // not empty: a symbolic link
};

// Through libarchive's 7z writer (which reorders entries: files with data first).
void WriteRaw7z(const std::filesystem::path& archive, const std::vector<RawEntry>& entries);

// One entry of an archive written byte by byte, in the order given.
struct HandEntry {
    std::string name;  // stored as it is (UTF-8, turned into the UTF-16 that 7z holds)
    // Data: an entry with content has a data stream; one without is an empty file or a folder.
    std::string content = {};
    bool folder = false;  // for an entry without content
    // The attribute word: Windows attributes in the low 16 bits, a Unix mode in the high 16
    // bits when 0x8000 is set. Not stored when empty (give all entries one or none: libarchive
    // 3.6.2 misreads a partly stored list).
    std::optional<std::uint32_t> attributes = {};
    // The size the header announces, when it differs from the content's (a lie).
    std::optional<std::uint64_t> declaredSize = {};
};

// Attribute words as 7-Zip writes them.
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrFolder = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrUnixMode = 0x8000;
inline constexpr std::uint32_t UnixAttributes(std::uint32_t mode) {
    return kAttrUnixMode | (mode << 16);
}

// Writes a 7z archive with the Copy method (data stored as it is, in one block) and a plain
// header, holding exactly `entries` in their order.
void WriteHand7z(const std::filesystem::path& archive, const std::vector<HandEntry>& entries);
