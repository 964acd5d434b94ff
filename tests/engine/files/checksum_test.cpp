#include <gtest/gtest.h>

#include <random>

#include "files/crc32.h"
#include "temp_dir.h"

TEST(Checksum, KnownValuesAndText) {
    TempDir dir;
    struct Case {
        std::string bytes;
        std::uint32_t crc;
        const char* text;
    } cases[] = {
        {"", 0x00000000u, "00000000"},
        {"123456789", 0xCBF43926u, "cbf43926"},
        {"abc", 0x352441C2u, "352441c2"},
    };
    CCrc32 crc32;
    for (const auto& c : cases) {
        WriteFile(dir / "f", c.bytes);
        std::uint32_t crc = 1;
        ASSERT_TRUE(crc32.FileChecksum(dir / "f", crc)) << c.text;
        EXPECT_EQ(crc, c.crc);
        EXPECT_EQ(ChecksumText(crc), c.text);
    }
    EXPECT_EQ(ChecksumTextUpper(0xCBF43926u), "CBF43926");
}

TEST(Checksum, FileOverOneMiBMatchesOneBlock) {
    TempDir dir;
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    std::mt19937 rng(7);
    for (char& c : bytes) c = static_cast<char>(rng());
    WriteFile(dir / "big", bytes);

    // The reference: the textbook byte-at-a-time table over the same bytes.
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t v = i;
        for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
        table[i] = v;
    }
    std::uint32_t expected = 0xFFFFFFFFu;
    for (unsigned char b : bytes) expected = (expected >> 8) ^ table[(expected ^ b) & 0xFF];
    expected ^= 0xFFFFFFFFu;

    std::uint32_t crc = 0;
    ASSERT_TRUE(CCrc32().FileChecksum(dir / "big", crc));
    EXPECT_EQ(crc, expected);
    EXPECT_EQ(CCrc32::Compute(bytes.data(), bytes.size()), expected);
}

TEST(Checksum, MissingFileOrFolderIsFalseWithAllOnes) {
    TempDir dir;
    std::uint32_t crc = 0;
    EXPECT_FALSE(CCrc32().FileChecksum(dir / "missing", crc));
    EXPECT_EQ(crc, 0xFFFFFFFFu);
    crc = 0;
    EXPECT_FALSE(CCrc32().FileChecksum(dir.path(), crc));
    EXPECT_EQ(crc, 0xFFFFFFFFu);
}
