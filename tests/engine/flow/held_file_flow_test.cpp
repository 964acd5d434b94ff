// Windows: a game file that another program holds without sharing (the game still running, an
// antivirus scanning it) when an update moves its new version into place. The run waits for it,
// then tells the player in their words which file is busy; game.ver stays, no staging folder is
// left, and the next run, once the file is free, installs the version.
#include <windows.h>

#include <filesystem>
#include <string>

#include "files/file_move.h"
#include "files/staging_folder.h"
#include "flow/status_texts.h"
#include "flow/update_worker.h"
#include "update_fixture.h"

namespace fs = std::filesystem;

namespace {
struct HeldFile : UpdateFixture {};

bool ReadOnly(const fs::path& p) {
    const DWORD found = GetFileAttributesW(p.c_str());
    return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_READONLY);
}
}  // namespace

TEST_F(HeldFile, IsWaitedForThenNamedAsBusyAndTheNextRunInstalls) {
    WriteFile(game / kItemTablePath, "item");
    WriteFile(game / "data/keep.txt", "old");
    ASSERT_EQ(::chmod((game / "data/keep.txt").c_str(), 0444), 0);
    MakeArchive("v0.7z", {{"data/keep.txt", "new"}});
    SetLists(OneServer("item"), "", "\"v0.7z\"");

    const HANDLE holder = CreateFileW((game / "data/keep.txt").c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(UpdateThreadProc(Context()), FlowResult::Failed);
    CloseHandle(holder);
    // The run ends on the player's words; the file and the system's account stand behind them.
    EXPECT_EQ(ui.LastStatus(), status::kFileHeld);
    EXPECT_EQ(ui.failureDetail, std::string("data/keep.txt: ") + status::kFileInUse);
    EXPECT_EQ(ReadFile(game / "game.ver"), "0");
    EXPECT_EQ(ReadFile(game / "data/keep.txt"), "old");
    EXPECT_TRUE(ReadOnly(game / "data/keep.txt"));
    for (const auto& entry : fs::directory_iterator(game.path()))
        EXPECT_NE(entry.path().filename().string().rfind(kStagingPrefix, 0), 0u);

    EXPECT_EQ(UpdateThreadProc(Context()), FlowResult::UpToDate) << ui.LastStatus();
    EXPECT_EQ(ReadFile(game / "game.ver"), "1");
    EXPECT_EQ(ReadFile(game / "data/keep.txt"), "new");
}
