// One run per game folder: the lock file, and zorv-update refusing a folder that is held.
#include "files/run_lock.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "update_fixture.h"

// posix_spawnp takes the environment as an argument, and POSIX leaves it to the program to declare
// environ itself.
extern char** environ;

TEST(RunLock, ASecondRunIsRefusedUntilTheFirstEnds) {
    TempDir game;
    std::string why;
    auto first = RunLock::TryAcquire(game.path(), why);
    ASSERT_TRUE(first) << why;
    EXPECT_TRUE(std::filesystem::is_regular_file(game / kRunLockFileName));

    // Starts false, so the true seen after the refusal must have been written by TryAcquire.
    bool held = false;
    EXPECT_FALSE(RunLock::TryAcquire(game.path(), why, &held));
    EXPECT_TRUE(held);
    EXPECT_EQ(why, status::kFolderInUse);

    // Destroying the lock object is what frees the folder, with the process still running. held is
    // still true from the refusal, so the false expected below shows that a successful acquire
    // clears it.
    first.reset();
    auto second = RunLock::TryAcquire(game.path(), why, &held);
    EXPECT_TRUE(second) << why;
    EXPECT_FALSE(held);
}

TEST(RunLock, OnlyTheHolderClearsWhatCrashedRunsLeft) {
    TempDir game;
    // Both leftovers are planted before the lock is taken, because the clearing happens inside
    // TryAcquire.
    WriteFile(game / ".zorv-staging-crashed/data/half.bin", "half");
    WriteFile(game / ".zorv-downloads/v3.7z", "partial");  // resumed later: kept
    std::string why;
    auto first = RunLock::TryAcquire(game.path(), why);
    ASSERT_TRUE(first) << why;
    EXPECT_FALSE(std::filesystem::exists(game / ".zorv-staging-crashed"));
    EXPECT_EQ(ReadFile(game / ".zorv-downloads/v3.7z"), "partial");

    // A second run must not take the first one's staging folder for a leftover.
    WriteFile(game / ".zorv-staging-live/data/new.bin", "in use");
    // This folder has the same prefix as the crashed one, so its name can't tell a live run from a
    // dead one. Only holding the lock can, which is why a refused call must leave before it clears
    // anything.
    EXPECT_FALSE(RunLock::TryAcquire(game.path(), why));
    EXPECT_EQ(ReadFile(game / ".zorv-staging-live/data/new.bin"), "in use");
}

TEST(RunLock, NeverThroughALinkNorOnAnythingButAFile) {
    TempDir game;
    TempDir outside;
    std::string why;
    // Starts true, so the first false proves that a refusal for another reason is not reported as
    // a second run.
    bool held = true;
    // The link's target does not exist, so an open that followed the link while creating would
    // leave a new file in the other folder.
    std::filesystem::create_symlink(outside / "planted", game / kRunLockFileName);
    EXPECT_FALSE(RunLock::TryAcquire(game.path(), why, &held));
    EXPECT_FALSE(held);
    EXPECT_FALSE(std::filesystem::exists(outside / "planted"));  // not created through the link
    EXPECT_NE(why.find(kRunLockFileName), std::string::npos) << why;

    std::filesystem::remove(game / kRunLockFileName);
    std::filesystem::create_directory(game / kRunLockFileName);
    EXPECT_FALSE(RunLock::TryAcquire(game.path(), why, &held));
    EXPECT_FALSE(held);

    // A missing game folder is a plain failure too and does not count as held.
    EXPECT_FALSE(RunLock::TryAcquire(game / "no-such-folder", why, &held));
    EXPECT_FALSE(held);
}

TEST(RunLock, AProgramStartedMeanwhileDoesNotKeepTheFolder) {
    TempDir game;
    std::string why;
    auto lock = RunLock::TryAcquire(game.path(), why);
    ASSERT_TRUE(lock) << why;
    // The game client outlives the launcher; it must not hold the folder after it has gone.
    pid_t child = -1;
    const char* argv[] = {"sleep", "30", nullptr};
    // A spawned program inherits descriptors that are not marked close-on-exec, and the null file
    // actions close none here. Its 30 seconds outlast the check below, so the child is still alive
    // when the folder is taken again.
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
    lock.reset();
    EXPECT_TRUE(RunLock::TryAcquire(game.path(), why)) << why;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

namespace {
struct HeldFolder : UpdateFixture {};
}  // namespace

// The test process holds the lock while the updater runs as a separate program, so the refusal has
// to work across processes.
TEST_F(HeldFolder, ZorvUpdateOnAHeldFolderExitsOneAndTouchesNothing) {
    WriteFile(site / "Launcher/svl.evp", OneServer("item"));
    WriteFile(site / "Launcher/ipl.evp", "");
    WriteFile(site / "Launcher/vsl.evp", "\"v0.7z\"");
    MakeArchive("v0.7z", {{"data/v0.txt", "zero"}});
    MakeArchive("item.7z", {{"local/common/table/item_1.csv", "item"}});
    std::string why;
    auto lock = RunLock::TryAcquire(game.path(), why);
    ASSERT_TRUE(lock) << why;

    const std::string command = std::string(ZORV_UPDATE_BINARY) + " --base-url " + server.base() +
                                " --dir '" + game.path().string() + "' --server 1 --no-launch 2>'" +
                                (scratch / "err").string() + "' >/dev/null";
    EXPECT_EQ(RunCommand(command), 1);
    EXPECT_NE(ReadFile(scratch / "err").find(status::kFolderInUse), std::string::npos)
        << ReadFile(scratch / "err");
    // The refusal comes before the first request, so a held folder costs no network traffic.
    EXPECT_TRUE(server.RequestedPaths().empty());
    EXPECT_FALSE(std::filesystem::exists(game / "game.ver"));

    // The same command now succeeds, which shows that the lock was the only thing stopping it.
    lock.reset();
    EXPECT_EQ(RunCommand(command), 0) << ReadFile(scratch / "err");
    EXPECT_EQ(ReadFile(game / "game.ver"), "1");
}
