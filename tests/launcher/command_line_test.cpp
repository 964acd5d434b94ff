// The launcher's command line and the switches it gives the web engine.
#include "command_line.h"

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "web_engine_flags.h"

TEST(CommandLine, ReadsTheGameFolderAndTheSwitches) {
    TempDir game;
    const std::string dir = game.path().string();
    // Two paths that --dir must refuse for different reasons: this one is never created, while
    // "file" exists but is not a folder.
    const std::string missing = (game / "missing").string();
    WriteFile(game / "file", "");
    const struct {
        std::vector<std::string> args;
        // True lets switches the launcher doesn't know pass without an error: "--bogus" fails with
        // false, while "-platform offscreen" goes through with true.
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
        // Rows that expect an error say nothing about the other fields, so those are not compared.
        if (c.error) continue;
        // Compared as strings so that the exact spelling counts: dir + "/./" must come out as dir
        // + "/", with the dot gone and the last slash kept.
        EXPECT_EQ(line.gameDir.string(), c.gameDir) << what;
        EXPECT_EQ(line.verbose, c.verbose) << what;
        EXPECT_EQ(line.help, c.help) << what;
    }
    // A relative folder is taken from the current one.
    const auto here = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back below before later tests
    // run.
    std::filesystem::current_path(game.path());
    std::filesystem::create_directory("sub");
    EXPECT_EQ(ParseCommandLine({"--dir", "sub"}, false).gameDir, game / "sub");
    std::filesystem::current_path(here);
    EXPECT_NE(CommandLineHelp("zorv-launcher").find("--dir"), std::string::npos);
}

TEST(WebEngineFlags, QuietUnlessVerboseAndTheUsersOwnComeLast) {
    EXPECT_TRUE(WebEngineFlags("", false).contains("--log-level=3"));
    // Searched without a value: with verbose on, no log level at all may be given.
    EXPECT_FALSE(WebEngineFlags("", true).contains("--log-level"));
    EXPECT_TRUE(WebEngineFlags("", false).contains("--renderer-process-limit=1"));
    // A switch the user set is the user's: not given twice, and the rest kept as set.
    const QByteArray mine = WebEngineFlags("  --log-level=0   --foo ", false);
    // Also pins the spacing: the runs of blanks around and between the user's switches shrink to
    // one.
    EXPECT_TRUE(mine.endsWith("--log-level=0 --foo")) << mine.constData();
    EXPECT_FALSE(mine.contains("--log-level=3")) << mine.constData();
    EXPECT_TRUE(mine.contains("--renderer-process-limit=1")) << mine.constData();
    EXPECT_FALSE(
        WebEngineFlags("--renderer-process-limit=4", false).contains("--renderer-process-limit=1"));
}

TEST(WebEngineFlags, SoftwareRenderingUnlessTheUserChoseOtherwise) {
    // One variable is left unset and the other already holds a choice, so a single call shows both
    // the filling in and the leaving alone. Both are unset at the end because the environment is
    // shared by the whole process.
    qunsetenv("QT_QUICK_BACKEND");
    qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
    ApplySoftwareRendering();
    EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), "software");
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), "xcb_egl");
    qunsetenv("QT_QUICK_BACKEND");
    qunsetenv("QT_XCB_GL_INTEGRATION");
}
