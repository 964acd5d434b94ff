// Windows: a game file that another program holds without sharing (the game still running, an
// antivirus scanning it) when an update moves its new version into place. The run waits for it,
// then tells the player in their words which file is busy; game.ver stays, no staging folder is
// left, and the next run, once the file is free, installs the version. A running program of the
// game (its image) is held the same way.
#include <windows.h>

#include <filesystem>
#include <string>

#include "files/file_move.h"
#include "files/moved_aside.h"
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

// The same for a program of the game still running from its file (the game itself): the system
// refuses to replace its image as it refuses any file held, and only the updating program's own
// file is ever moved aside.
TEST_F(HeldFile, ARunningProgramOfTheGameIsWaitedForThenNamedAsBusy) {
    WriteFile(game / kItemTablePath, "item");
    fs::copy_file(ZORV_CLIENT_STANDIN, game / "client.exe");
    const std::string old = ReadFile(game / "client.exe");
    MakeArchive("v0.7z", {{"client.exe", "new client"}});
    SetLists(OneServer("item"), "", "\"v0.7z\"");

    std::wstring line = L"\"" + (game / "client.exe").native() + L"\" --stay";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION client{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               game.path().c_str(), &start, &client));
    for (int i = 0; i < 500 && !fs::exists(game / "started.txt"); ++i) Sleep(20);
    const FlowResult result = UpdateThreadProc(Context());
    TerminateProcess(client.hProcess, 0);
    WaitForSingleObject(client.hProcess, INFINITE);
    CloseHandle(client.hThread);
    CloseHandle(client.hProcess);
    EXPECT_EQ(result, FlowResult::Failed);
    EXPECT_EQ(ui.LastStatus(), status::kFileHeld);
    EXPECT_EQ(ui.failureDetail, std::string("client.exe: ") + status::kFileInUse);
    EXPECT_TRUE(ReadFile(game / "client.exe") == old);
    for (const auto& entry : fs::directory_iterator(game.path()))
        EXPECT_NE(entry.path().filename().string().rfind(kMovedAsidePrefix, 0), 0u);

    EXPECT_EQ(UpdateThreadProc(Context()), FlowResult::UpToDate) << ui.LastStatus();
    EXPECT_EQ(ReadFile(game / "client.exe"), "new client");
}
