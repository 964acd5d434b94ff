/*
 * Runs the built command-line updater as a separate process against the fixture's local server and
 * checks what a shell user would see: exit status, printed text and the files left in the game
 * folder. A test first publishes lists and archives where it needs them, then calls the program
 * with an argument string put together from small helpers. Exit status 2 stands for a call that
 * cannot go ahead, 1 for a run that failed and 0 for success.
 */
#include <thread>

#include "update_fixture.h"

namespace {
struct ZorvUpdate : UpdateFixture {
    std::string out, err;
    // Both streams go to scratch files that the shell truncates on each call, so `out` and `err`
    // hold the last run only. `args` reaches the shell unquoted and is split there, so a path
    // inside it needs its own quotes, as Dir() gives it.
    int Run(const std::string& args) {
        const std::string command = std::string(ZORV_UPDATE_BINARY) + " " + args + " >'" +
                                    (scratch / "out").string() + "' 2>'" +
                                    (scratch / "err").string() + "'";
        const int status = RunCommand(command);
        out = ReadFile(scratch / "out");
        err = ReadFile(scratch / "err");
        return status;
    }
    std::string Dir() { return " --dir '" + game.path().string() + "'"; }
    std::string Base() { return " --base-url " + server.base(); }
    void ServeLists(const std::string& servers) {
        WriteFile(site / "Launcher/svl.evp", servers);
        WriteFile(site / "Launcher/ipl.evp", "");
        // One listed patch, so a game folder that is fully up to date has "1" in game.ver.
        WriteFile(site / "Launcher/vsl.evp", "\"v0.7z\"");
        MakeArchive("v0.7z", {{"data/v0.txt", "zero"}});
        MakeArchive("item.7z", {{"local/common/table/item_1.csv", "item"}});
    }
};
}  // namespace

TEST_F(ZorvUpdate, UsageErrorsAndNoServerExitTwo) {
    EXPECT_EQ(Run("--server 11"), 2);
    EXPECT_NE(err.find("usage:"), std::string::npos);
    EXPECT_EQ(Run("--frobnicate"), 2);
    ServeLists(OneServer("item"));  // no local item table: nothing pre-selected
    EXPECT_EQ(Run(Base() + Dir() + " --no-launch"), 2);
    EXPECT_NE(err.find("Vui lòng chọn máy chủ để vào game"), std::string::npos);
}

TEST_F(ZorvUpdate, PrintsItsVersion) {
    // The unknown option comes second, so this fails if --version answers before the rest is
    // parsed.
    EXPECT_EQ(Run("--version --frobnicate"), 2);
    EXPECT_EQ(Run("--version"), 0);
    // The prefix is 12 characters and the newline one more: a size over 13 means some version text
    // stands between them.
    EXPECT_TRUE(out.starts_with("zorv-update ") && out.ends_with("\n") && out.size() > 13) << out;
}

TEST_F(ZorvUpdate, BringsTheFolderUpToDateAndLaunches) {
    ServeLists(OneServer("item", "-s 1"));
    EXPECT_EQ(Run(Base() + Dir() + " --server 1 --no-launch"), 0) << err;
    EXPECT_EQ(ReadFile(game / "game.ver"), "1");
    EXPECT_EQ(ReadFile(game / kItemTablePath), "item");
    EXPECT_NE(out.find("Cập nhật phiên bản đã hoàn tất\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Downloading... v0.7z - 100%"), std::string::npos) << out;

    // Now the item table matches: the server is pre-selected and the client starts.
    WriteFile(game / "client.exe", "#!/bin/sh\necho \"$@\" > args.txt\n");
    std::filesystem::permissions(game / "client.exe", std::filesystem::perms::owner_all);
    EXPECT_EQ(Run(Base() + Dir()), 0) << err;
    // The client creates args.txt before it writes to it, and a busy machine may pause it in
    // between: wait for its whole line, not for the file.
    std::string args;
    // At most 1500 waits of 20 ms, about 30 seconds; after that the check below fails with
    // whatever was read.
    for (int i = 0; i < 1500 && (args.empty() || args.back() != '\n'); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::filesystem::exists(game / "args.txt")) args = ReadFile(game / "args.txt");
    }
    EXPECT_EQ(args.rfind("-s 1 ", 0), 0u) << args;
}

TEST_F(ZorvUpdate, FailuresExitOneWithTheMessage) {
    EXPECT_EQ(Run(" --base-url http://127.0.0.1:1 --no-retry" + Dir()), 1);
    EXPECT_NE(err.find("127.0.0.1"), std::string::npos) << err;

    ServeLists(OneServer("item"));
    // Removed after the lists are written, so v0.7z is still announced and its download gets the
    // 404.
    std::filesystem::remove(site / "Launcher/dat/v0.7z");
    EXPECT_EQ(Run(Base() + Dir() + " --server 1"), 1);
    EXPECT_NE(err.find("404"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(game / "game.ver"), "0");
}

TEST_F(ZorvUpdate, TheSpeedLimitInCurlsUnits) {
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(out.find("--limit-rate RATE"), std::string::npos) << out;
    EXPECT_EQ(Run("--limit-rate 4X"), 2);
    EXPECT_NE(err.find("--limit-rate"), std::string::npos) << err;
    EXPECT_EQ(Run("--limit-rate"), 2);
    ServeLists(OneServer("item", "-s 1"));
    EXPECT_EQ(Run(Base() + Dir() + " --server 1 --no-launch --limit-rate 4M"), 0) << err;
    EXPECT_EQ(ReadFile(game / "game.ver"), "1");
}

TEST_F(ZorvUpdate, AWindowsClientWithoutWineExitsOneNamingWine) {
    ServeLists(OneServer("item", "-s 1"));
    // The matching table and version leave nothing to install, so the run gets as far as starting
    // the client.
    WriteFile(game / kItemTablePath, "item");
    WriteFile(game / "game.ver", "1");
    WriteFile(game / "client.exe", "MZ a Windows client");
    TempDir empty;  // a PATH without wine, whatever the machine has installed
    // The shell finds `env` through its own PATH; only the updater gets the empty one.
    const std::string command = "env PATH='" + empty.path().string() + "' " +
                                std::string(ZORV_UPDATE_BINARY) + Base() + Dir() + " --server 1";
    EXPECT_EQ(RunCommand(command + " >/dev/null 2>'" + (scratch / "err").string() + "'"), 1);
    err = ReadFile(scratch / "err");
    EXPECT_NE(err.find("Wine"), std::string::npos) << err;
    EXPECT_NE(err.find("gói wine"), std::string::npos) << err;
}
