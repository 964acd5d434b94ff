// The launcher's command line: --dir, --verbose, --help, --version.
#include "command_line.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

TEST(CommandLine, ReadsTheGameFolderAndTheSwitches) {
    TempDir game;
    const std::string dir = game.path().string();
    const std::string missing = (game / "missing").string();
    WriteFile(game / "file", "");
    const struct {
        std::vector<std::string> args;
        bool ignoreUnknown;
        std::string gameDir;  // expected, when there is no error
        bool verbose, help, error;
    } cases[] = {
        {{}, false, "", false, false, false},
        {{"--dir", dir}, false, dir, false, false, false},
        {{"--dir=" + dir}, false, dir, false, false, false},
        {{"--dir", dir + "/./"}, false, dir + "/", false, false, false},
        {{"--verbose", "--dir", dir}, false, dir, true, false, false},
        {{"-h"}, false, "", false, true, false},
        {{"--help", "--bogus"}, true, "", false, true, false},
        {{"--dir"}, false, "", false, false, true},
        {{"--dir="}, false, "", false, false, true},
        {{"--dir", missing}, false, "", false, false, true},
        {{"--dir", (game / "file").string()}, false, "", false, false, true},
        {{"--bogus"}, false, "", false, false, true},
        {{"-platform", "offscreen"}, true, "", false, false, false},
    };
    for (const auto& c : cases) {
        const std::string what = ::testing::PrintToString(c.args);
        const CommandLine line = ParseCommandLine(c.args, c.ignoreUnknown);
        EXPECT_EQ(!line.error.empty(), c.error) << what << ": " << line.error;
        if (c.error) continue;
        // Compared as paths: a Windows build writes the separators its own way.
        EXPECT_EQ(line.gameDir, std::filesystem::path(c.gameDir)) << what;
        EXPECT_EQ(line.verbose, c.verbose) << what;
        EXPECT_EQ(line.help, c.help) << what;
    }
    // The line is UTF-8 on every system: a folder named outside ASCII is found as it is named.
    const std::filesystem::path named = game.path() / std::u8string(u8"Trò chơi Đẹp");
    std::filesystem::create_directory(named);
    const std::u8string utf8 = named.u8string();
    const CommandLine line =
        ParseCommandLine({"--dir", std::string(utf8.begin(), utf8.end())}, false);
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.gameDir, named);
    // A relative folder is taken from the current one.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(game.path());
    std::filesystem::create_directory("sub");
    EXPECT_EQ(ParseCommandLine({"--dir", "sub"}, false).gameDir, game / "sub");
    std::filesystem::current_path(here);
    EXPECT_NE(CommandLineHelp("zorv-launcher").find("--dir"), std::string::npos);
}
