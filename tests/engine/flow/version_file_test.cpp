/*
 * Checks how game.ver is read as text, written, and turned into a number, each in a temporary
 * folder or on plain strings. Reading and converting are separate steps with different rules: the
 * reader returns the last word of the file, the converter takes the leading number of the text it
 * gets.
 */
#include "flow/version_file.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

TEST(VersionFile, MissingFileIsCreatedHoldingZero) {
    TempDir dir;
    EXPECT_EQ(ReadInstalledVersion(dir.path()), "0");
    EXPECT_EQ(ReadFile(dir / "game.ver"), "0");
}

TEST(VersionFile, ReadsTheLastWord) {
    TempDir dir;
    // The result is text, so "abc" comes back unchanged and an empty file gives an empty text, not
    // "0". Only a missing file or a word too long gives "0".
    const struct {
        const char* content;
        const char* text;
    } cases[] = {
        {"12", "12"},
        {"3 7", "7"},
        {"", ""},
        {"5\n", "5"},
        {"  9 \t\r\n", "9"},
        {"abc", "abc"},
        {"-4", "-4"},
        {"123456789012345678901234567890", "0"},  // too long for a version: 0
        {"7 123456789012345678901234567890", "0"},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "game.ver", c.content);
        EXPECT_EQ(ReadInstalledVersion(dir.path()), c.text) << '"' << c.content << '"';
    }
}

TEST(VersionFile, WriteLeavesOnlyTheDigits) {
    TempDir dir;
    // Longer than what is written next: any old text left behind "10" would show.
    WriteFile(dir / "game.ver", "123456 and more text\n");
    ASSERT_TRUE(WriteInstalledVersion(dir.path(), 10));
    EXPECT_EQ(ReadFile(dir / "game.ver"), "10");
    ASSERT_TRUE(WriteInstalledVersion(dir.path(), -3));
    EXPECT_EQ(ReadFile(dir / "game.ver"), "-3");
    EXPECT_FALSE(WriteInstalledVersion(dir / "no-such-folder", 1));
    EXPECT_FALSE(std::filesystem::exists(dir / "game.ver.zorv-new"));

    // A write that cannot replace the file leaves nothing behind.
    TempDir blocked;
    // A folder with something in it stands where the file should go, and a rename cannot put a
    // file in its place.
    std::filesystem::create_directories(blocked / "game.ver/inside");
    EXPECT_FALSE(WriteInstalledVersion(blocked.path(), 4));
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "game.ver"));
    EXPECT_FALSE(std::filesystem::exists(blocked / "game.ver.zorv-new"));
}

TEST(VersionFile, NumberReadLikeWtoi) {
    // "3 7" gives 3 here, though the reader above would hand on "7". Numbers beyond 32 bits stop
    // at the nearest limit instead of wrapping; the lowest is written as -2147483647 - 1 because
    // 2147483648 does not fit an int.
    const struct {
        const char* text;
        int value;
    } cases[] = {{"12", 12},
                 {"abc", 0},
                 {"", 0},
                 {"  42x", 42},
                 {"-7", -7},
                 {"+5", 5},
                 {"3 7", 3},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases) EXPECT_EQ(VersionNumber(c.text), c.value) << c.text;
}
