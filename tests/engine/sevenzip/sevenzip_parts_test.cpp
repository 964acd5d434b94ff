// The pieces under our own 7z reader's parallel decoding: cutting an LZMA2 stream at its
// dictionary resets from the chunk headers alone, and joining the CRC-32 of file parts.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "files/crc32.h"
#include "install/archive_extract.h"
#include "sevenzip/byte_source.h"
#include "sevenzip/crc32_combine.h"
#include "sevenzip/lzma2_chunks.h"

using sevenzip::Lzma2Part;
using sevenzip::MemorySource;
using sevenzip::SplitLzma2;

namespace {

std::vector<Lzma2Part> Split(const std::string& bytes, std::uint64_t minPart) {
    const MemorySource source(bytes.data(), bytes.size());
    return SplitLzma2(source, 0, bytes.size(), minPart, nullptr);
}

// A stored chunk: 0x01 starts the dictionary afresh, 0x02 does not.
std::string Stored(char control, const std::string& data) {
    const std::size_t n = data.size() - 1;
    return std::string{control, static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)} + data;
}

}  // namespace

TEST(SevenZipParts, StreamsAreCutAtDictionaryResets) {
    const std::string stream = Stored(1, "ab") + Stored(2, "cde") + Stored(1, "f") +
                               Stored(2, "gh") + Stored(1, "ijkl") + std::string(1, '\0');
    auto parts = Split(stream, 1);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].packOffset, 0u);
    EXPECT_EQ(parts[0].unpackSize, 5u);
    EXPECT_EQ(parts[0].packSize, 11u);
    EXPECT_EQ(parts[1].packOffset, 11u);
    EXPECT_EQ(parts[1].unpackOffset, 5u);
    EXPECT_EQ(parts[1].unpackSize, 3u);
    EXPECT_EQ(parts[2].unpackOffset, 8u);
    EXPECT_EQ(parts[2].packOffset + parts[2].packSize, stream.size());  // end marker included
    EXPECT_EQ(parts[2].longestRun, 4u);

    // Parts smaller than asked for are joined with the next; the longest run stays.
    parts = Split(stream, 6);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].unpackSize, 8u);
    EXPECT_EQ(parts[0].longestRun, 5u);
    EXPECT_EQ(Split(stream, 100).size(), 1u);
}

TEST(SevenZipParts, BrokenChunkHeadersAreRefused) {
    const std::string cases[] = {
        Stored(2, "ab"),                             // no fresh start
        Stored(1, "ab").substr(0, 4),                // data cut short
        Stored(1, "ab") + std::string(1, '\x03'),    // no such chunk type
        Stored(1, "ab") + std::string("\0x", 2),     // bytes after the end marker
        std::string("\xE0\x00\x00\x00\x05\x5D", 6),  // LZMA chunk with no room for data
        std::string("\xE0\x00", 2),                  // header cut short
    };
    for (const std::string& bytes : cases)
        EXPECT_THROW(Split(bytes, 1), ExtractError) << testing::PrintToString(bytes);
}

TEST(SevenZipParts, CrcOfPartsJoinsToTheWhole) {
    std::mt19937 rng(11);
    std::string data(300000, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    const std::uint32_t whole = CCrc32::Compute(data.data(), data.size());
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{150000},
                            data.size() - 1, data.size()}) {
        const std::uint32_t a = CCrc32::Compute(data.data(), cut);
        const std::uint32_t b = CCrc32::Compute(data.data() + cut, data.size() - cut);
        EXPECT_EQ(sevenzip::Crc32Combine(a, b, data.size() - cut), whole) << cut;
    }
}
