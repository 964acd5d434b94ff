// The hold on the game folder: once it is taken, the copies of the launcher moved aside by an
// update that replaced it go, those that cannot (still running) stay and are logged; a launcher
// refused the folder touches nothing in it.
#include "game_folder_hold.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/moved_aside.h"
#include "files/run_lock.h"
#include "run_log.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

TEST(GameFolderHold, RemovesTheCopiesMovedAsideOnlyOnceItHoldsTheFolder) {
    TempDir game;
    const std::string prefix = kMovedAsidePrefix;
    WriteFile(game / (prefix + "5-0"), "the launcher of before");
    fs::create_directories(game / (prefix + "5-1") / "inside");  // cannot go, as a running one
    ASSERT_TRUE(RunLog::Open(game.path()));

    std::string why;
    const std::shared_ptr<void> hold = HoldGameFolder(game.path(), why);
    ASSERT_TRUE(hold) << why;
    EXPECT_FALSE(fs::exists(game / (prefix + "5-0")));
    EXPECT_TRUE(fs::exists(game / (prefix + "5-1") / "inside"));
    RunLog::Close();
    EXPECT_NE(ReadFile(game / RunLog::kFileName).find(prefix + "5-1: "), std::string::npos);

    // A second launcher on the folder is refused and leaves the first one's files alone.
    WriteFile(game / (prefix + "6-0"), "the running launcher's old file");
    EXPECT_FALSE(HoldGameFolder(game.path(), why));
    EXPECT_EQ(why, status::kFolderInUse);
    EXPECT_TRUE(fs::exists(game / (prefix + "6-0")));
}
