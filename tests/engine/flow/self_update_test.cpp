// Windows: a program of the game folder updates itself. The site (made by the Linux
// zorv-publish, on the Linux side under Wine) has a version whose patch replaces the program's
// own file with a new one that still runs (the same program with bytes appended); the copy in
// the game folder runs that update, by the 7z patch and by delivery by content. The system will
// not replace a running program's file: the run must still succeed, the new bytes take the
// name and the old file waits under one of the launcher's own names, removed by the next run.
// ExpectUpdatesItself takes the program and its command line, for every program that lives in
// the game folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/utf8_path.h"
#include "files/moved_aside.h"
#include "temp_dir.h"
#include "test_server.h"

namespace fs = std::filesystem;

namespace {

std::string PublishProgram() {
    const char* given = std::getenv("ZORV_LINUX_PUBLISH");  // set by scripts/test-windows.sh
    return given ? given : "";
}

std::string Q(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Runs `commandLine` in `folder` with its output in `log`; answers its exit status.
DWORD Run(const std::wstring& commandLine, const fs::path& folder, const fs::path& log) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE out = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                   CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 255;
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = start.hStdError = out;
    PROCESS_INFORMATION process{};
    std::wstring line = commandLine;
    DWORD status = 255;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                       &start, &process)) {
        if (WaitForSingleObject(process.hProcess, 180000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &status);
        else
            TerminateProcess(process.hProcess, 255);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    return status;
}

std::vector<fs::path> MovedAside(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (Utf8FromPath(entry.path().filename()).rfind(kMovedAsidePrefix, 0) == 0)
            found.push_back(entry.path());
    return found;
}

// The command line that runs a program of the game folder once on the site at `baseUrl`.
using CommandLine = std::function<std::wstring(const fs::path& program, const std::string& baseUrl,
                                               const fs::path& game)>;

std::wstring UpdateCommandLine(const fs::path& program, const std::string& baseUrl,
                               const fs::path& game) {
    return L"\"" + program.native() + L"\" --base-url " + fs::path(baseUrl).native() +
           L" --dir \"" + game.native() + L"\" --server 1 --no-launch --no-retry";
}

// `built` copied into a game folder of version 1 under `name`, then run by `commandLine` twice
// on a site whose version 2 replaces it: by the 7z patch, or by delivery by content.
void ExpectUpdatesItself(const fs::path& built, const std::string& name,
                         const CommandLine& commandLine, bool byDelivery) {
    TempDir work, game;
    const std::string v1 = ReadFile(built);
    const std::string v2 = v1 + std::string(4096, 'Z') + "a newer build of the same program\n";
    WriteFile(work / "v1" / name, v1);
    WriteFile(work / "v1/data/note.txt", "version 1\n");
    WriteFile(work / "v2" / name, v2);
    WriteFile(work / "v2/data/note.txt", "version 2\n");
    WriteFile(work / "item.csv", "1,item\n");
    fs::create_directories(work / "empty");
    const fs::path site = work / "site";
    const auto publish = [&](const std::string& args) {
        ASSERT_EQ(
            RunCommand(Q(PublishProgram()) + " " + args + " >" + Q(work / "out.txt") + " 2>&1"), 0)
            << args << "\n"
            << ReadFile(work / "out.txt");
    };
    publish("init " + Q(site));
    publish("version " + Q(site) + " --from " + Q(work / "empty") + " --to " + Q(work / "v1"));
    publish("version " + Q(site) + " --from " + Q(work / "v1") + " --to " + Q(work / "v2"));
    publish("server " + Q(site) + " --name S --item-table " + Q(work / "item.csv") + " --arg -s");
    if (testing::Test::HasFatalFailure()) return;
    if (!byDelivery) {  // a site of 7z patches only
        fs::remove_all(site / "Launcher/delivery");
        fs::remove(site / "Launcher/site.rec");
    }
    TestServer server(site);

    // Version 1 as its patches left it, the program among its files.
    WriteFile(game / name, v1);
    WriteFile(game / "data/note.txt", "version 1\n");
    WriteFile(game / "local/common/table/item_1.csv", "1,item\n");
    WriteFile(game / "game.ver", "1");
    const fs::path program = game / name;

    ASSERT_EQ(Run(commandLine(program, server.base(), game.path()), game.path(), work / "run1.txt"),
              0u)
        << ReadFile(work / "run1.txt");
    EXPECT_TRUE(ReadFile(program) == v2) << "the program's file is not the new one";
    EXPECT_EQ(ReadFile(game / "data/note.txt"), "version 2\n");
    EXPECT_EQ(ReadFile(game / "game.ver"), "2");
    const std::vector<fs::path> aside = MovedAside(game.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(ReadFile(aside[0]) == v1) << "the copy moved aside is not the old program";

    // The new program, once more: up to date, and the old copy, no longer running, goes.
    ASSERT_EQ(Run(commandLine(program, server.base(), game.path()), game.path(), work / "run2.txt"),
              0u)
        << ReadFile(work / "run2.txt");
    EXPECT_TRUE(MovedAside(game.path()).empty());
    EXPECT_TRUE(ReadFile(program) == v2);
}

class SelfUpdate : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (PublishProgram().empty()) GTEST_SKIP() << "no zorv-publish (ZORV_LINUX_PUBLISH)";
    }
};

}  // namespace

TEST_P(SelfUpdate, ZorvUpdateReplacesItsOwnRunningFile) {
    ExpectUpdatesItself(ZORV_UPDATE_EXE, "zorv-update.exe", UpdateCommandLine, GetParam());
}

INSTANTIATE_TEST_SUITE_P(ByPatchAndByDelivery, SelfUpdate, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Delivery" : "Patch7z"; });
