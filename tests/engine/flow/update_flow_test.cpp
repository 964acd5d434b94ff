/*
 * Calls UpdateThreadProc directly, or through UpdateWorker where a second start matters, on a
 * temporary game folder and a local HTTP server. The Flow tests first put files in the game folder
 * and publish archives and lists, since the run compares the one with the other to decide what to
 * fetch. They then judge the run by its result, by the archives requested in order, by the number
 * in game.ver and by what the recording UI was shown. The server's log spans runs, so a test that
 * runs twice resets it before it counts again. The last test needs no folder or server and checks
 * the launch stamp and the word splitting alone.
 */
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "flow/client_launch.h"
#include "flow/status_texts.h"
#include "flow/update_worker.h"
#include "flow/version_file.h"
#include "update_fixture.h"

namespace {
using Names = std::vector<std::string>;
// Goes both into the local item table and into OneServer, so that the two match and item.7z stays
// out of Fetched(). A test that changes one without the other gets an extra download in its list.
const std::string kItem = "id,name\n1,sword\n";

struct Flow : UpdateFixture {
    // Three version patches v0..v(n-1), each adding data/vN.txt; the item table installed.
    std::string Versions(int n) {
        std::string list;
        for (int v = 0; v < n; ++v) {
            const std::string name = "v" + std::to_string(v) + ".7z";
            MakeArchive(name,
                        {{"data/v" + std::to_string(v) + ".txt", "version " + std::to_string(v)}});
            // The place in the list is the version: entry v takes game.ver from v to v+1. With
            // five names and game.ver at 2, the run starts at v2.7z, so the names must be appended
            // in this order.
            list += "\"" + name + "\"\r\n";
        }
        return list;
    }
    void InstallItemTable() { WriteFile(game / kItemTablePath, kItem); }
};
}  // namespace

TEST_F(Flow, VersionPatchesFromNothingRecordEachStep) {
    InstallItemTable();
    SetLists(OneServer(kItem), "", Versions(3));
    std::vector<std::string> versionAtEachStep;
    // The hook runs inside the update, each time a step begins to connect, and notes what game.ver
    // holds at that moment. Three steps give "0", "1", "2": the file exists before the first
    // download, and each step is recorded before the next one starts, so a run cut off between
    // steps would resume at the right patch.
    ui.onStatus = [&](const std::string& s) {
        if (s == status::kConnecting) versionAtEachStep.push_back(ReadFile(game / "game.ver"));
    };
    EXPECT_EQ(UpdateThreadProc(Context()), FlowResult::UpToDate);
    EXPECT_EQ(Fetched(), (Names{"v0.7z", "v1.7z", "v2.7z"}));
    EXPECT_EQ(versionAtEachStep, (Names{"0", "1", "2"}));
    EXPECT_EQ(ReadFile(game / "game.ver"), "3");
    EXPECT_EQ(ReadFile(game / "data/v2.txt"), "version 2");
    EXPECT_FALSE(std::filesystem::exists(game / "v2.7z"));  // archives are deleted
    EXPECT_EQ(ui.LastStatus(), status::kPatchDone);
    // The progress bar ends back at zero, not at the full mark of the last download.
    EXPECT_EQ(ui.positions.back(), 0);
    EXPECT_TRUE(ui.playEnabled.back());
    EXPECT_FALSE(g_bUpdating);
}

TEST_F(Flow, ResumesFromGameVerAndSkipsWhenAtOrAboveTheCount) {
    InstallItemTable();
    SetLists(OneServer(kItem), "", Versions(5));
    WriteFile(game / "game.ver", "2");
    EXPECT_EQ(UpdateThreadProc(Context()), FlowResult::UpToDate);
    EXPECT_EQ(Fetched(), (Names{"v2.7z", "v3.7z", "v4.7z"}));
    EXPECT_EQ(ReadFile(game / "game.ver"), "5");

    // 5 equals the number of patches and 9 lies above it. Neither run may fetch, and a higher
    // number is left as it is, not brought down to 5.
    for (const char* held : {"5", "9"}) {
        // Drops the requests of the run before, so that Fetched() speaks of this run alone.
        server.Reset();
        WriteFile(game / "game.ver", held);
        EXPECT_EQ(UpdateThreadProc(Context()), FlowResult::UpToDate);
        EXPECT_TRUE(Fetched().empty());
        EXPECT_EQ(ReadFile(game / "game.ver"), held);
    }
    server.Reset();
    WriteFile(game / "game.ver", "-4");  // negative: counts as 0, never before the first
    EXPECT_EQ(UpdateThreadProc(Context()), FlowResult::UpToDate);
    EXPECT_EQ(Fetched().size(), 5u);
}

TEST_F(Flow, FileChecksRepairWhatDiffersAndSkipIncompleteEntries) {
    InstallItemTable();
    const std::string good = "good bytes";
    WriteFile(game / "bin/good.dll", good);
    WriteFile(game / "bin/bad.dll", "damaged");
    // The checksum of the good bytes in upper case, the form that counts as equal below. The two
    // entries for good.dll that carry it name archives that are not created, so they must be
    // passed over without a request.
    const std::string goodCrc = ChecksumTextUpper(CCrc32::Compute(good.data(), good.size()));
    MakeArchive("bad.7z", {{"bin/bad.dll", good}});
    MakeArchive("miss.7z", {{"bin/miss.dll", good}});
    MakeArchive("lower.7z", {{"bin/good.dll", good}});
    // The comparison minds upper and lower case: good.dll has the right bytes, yet its checksum in
    // small letters counts as a difference and lower.7z is fetched again.
    std::string lower = goodCrc;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    // Six entries, handled in order: good.dll matches, bad.dll differs, miss.dll is absent,
    // good.dll differs by letter case, its backslash spelling matches, and x.dll names no archive.
    // That leaves bad, miss and lower, in that order.
    SetLists(OneServer(kItem),
             "\"bin/good.dll\" \"" + goodCrc +
                 "\" \"never.7z\"\r\n"
                 "\"bin/bad.dll\" \"" +
                 goodCrc +
                 "\" \"bad.7z\"\r\n"
                 "\"bin/miss.dll\" \"" +
                 goodCrc +
                 "\" \"miss.7z\"\r\n"
                 "\"bin/good.dll\" \"" +
                 lower +
                 "\" \"lower.7z\"\r\n"
                 "\"bin\\good.dll\" \"" +
                 goodCrc +
                 "\" \"backslash.7z\"\r\n"  // a Windows path finds the same file
                 "\"bin/x.dll\" \"" +
                 goodCrc + "\"",  // incomplete: skipped
             "");
    EXPECT_EQ(UpdateThreadProc(Context()), FlowResult::UpToDate);
    EXPECT_EQ(Fetched(), (Names{"bad.7z", "miss.7z", "lower.7z"}));
    EXPECT_EQ(ReadFile(game / "bin/bad.dll"), good);
    EXPECT_EQ(ReadFile(game / "bin/miss.dll"), good);
}

TEST_F(Flow, ItemTableFetchedOnlyWhenItDiffers) {
    MakeArchive("item.7z", {{"local/common/table/item_1.csv", kItem}});
    SetLists(OneServer(kItem), "", "");
    EXPECT_EQ(g_nServer, 0);  // no table yet: nothing pre-selected
    // Servers are numbered from 1. The choice has to be made by hand here, because pre-selection
    // needs a local table that matches.
    g_nServer = 1;
    EXPECT_EQ(UpdateThreadProc(Context()), FlowResult::UpToDate);
    EXPECT_EQ(Fetched(), (Names{"item.7z"}));
    EXPECT_EQ(ReadFile(game / kItemTablePath), kItem);

    server.Reset();
    // The first run installed the table, so the same lists now ask for nothing.
    EXPECT_EQ(UpdateThreadProc(Context()), FlowResult::UpToDate);
    EXPECT_TRUE(Fetched().empty());
}

TEST_F(Flow, IncompleteChosenServerStopsWithAMessage) {
    InstallItemTable();
    // The second server's entry breaks off after three words. The first one is whole, so the run
    // fails only because number 2 is chosen, and it does so before any archive is requested.
    SetLists(OneServer(kItem) + " \"Hai\" \"X\" \"-2\"", "", "");
    g_nServer = 2;
    EXPECT_EQ(UpdateThreadProc(Context(true)), FlowResult::Failed);
    EXPECT_EQ(ui.LastStatus(), status::kServerIncomplete);
    EXPECT_TRUE(Fetched().empty());
}

TEST_F(Flow, LaunchesTheClientWithArgumentWordsAndStamp) {
    InstallItemTable();
    // The two spaces before "fast" must not produce an empty argument.
    SetLists(OneServer(kItem, "-server 10.0.0.7  fast"), "", "");
    // The script writes its working folder, then one argument a line in brackets, so that an empty
    // argument or one with a space inside would show.
    WriteFile(game / "client.exe",
              "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > started.tmp\n"
              "mv started.tmp started.txt\n");
    std::filesystem::permissions(game / "client.exe", std::filesystem::perms::owner_all);
    auto ctx = Context(true);
    ctx.stampOffset = 25200;
    // Taken before the run, so that the stamp, which is made later, cannot be smaller than the
    // bound computed from it.
    const auto before = std::chrono::system_clock::now();
    ASSERT_EQ(UpdateThreadProc(ctx), FlowResult::Launched);
    EXPECT_TRUE(ui.clientStarted);

    // The client runs on its own once UpdateThreadProc has returned, so its output is polled for,
    // up to 1500 × 20 ms = 30 seconds.
    std::string started;
    // Written whole and renamed: once the file is there, every line is in it.
    for (int i = 0; i < 1500 && started.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::filesystem::exists(game / "started.txt")) started = ReadFile(game / "started.txt");
    }
    const long long now =
        std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count() + 25200;
    std::istringstream lines(started);
    std::string cwd, a1, a2, a3, stamp;
    std::getline(lines, cwd);
    std::getline(lines, a1);
    std::getline(lines, a2);
    std::getline(lines, a3);
    std::getline(lines, stamp);
    EXPECT_EQ(std::filesystem::canonical(cwd), std::filesystem::canonical(game.path()));
    EXPECT_EQ(a1 + a2 + a3, "[-server][10.0.0.7][fast]");  // spaces split the argument
    ASSERT_GE(stamp.size(), 3u);
    // Cuts off the brackets: "[1700025200]" has 12 characters, and the 10 from index 1 are the
    // number.
    const long long value = std::stoll(stamp.substr(1, stamp.size() - 2));
    EXPECT_GE(value, now);
    EXPECT_LE(value, now + 5);
}

TEST_F(Flow, NoSecondRunOnceTheClientHasStarted) {
    InstallItemTable();
    SetLists(OneServer(kItem), "", "");
    WriteFile(game / "client.exe", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(game / "client.exe", std::filesystem::perms::owner_all);
    std::promise<FlowResult> done;
    UpdateWorker worker;
    ASSERT_TRUE(worker.Start(Context(true), [&](FlowResult r) { done.set_value(r); }));
    // The first run has given its result by now, so the refusal that follows is not owed to a run
    // still going.
    ASSERT_EQ(done.get_future().get(), FlowResult::Launched);
    // The launcher is ending: a Play handled before it has gone starts nothing.
    EXPECT_FALSE(worker.Start(Context(true)));
}

TEST_F(Flow, MissingClientShowsTheMessageAndStays) {
    InstallItemTable();
    SetLists(OneServer(kItem), "", "");
    // There is no client.exe in the folder. The update itself goes through, and the result is
    // LaunchFailed rather than Failed, with exactly one message shown.
    EXPECT_EQ(UpdateThreadProc(Context(true)), FlowResult::LaunchFailed);
    EXPECT_EQ(ui.messages, (Names{status::kLaunchFailed}));
    EXPECT_FALSE(ui.clientStarted);
}

TEST(LaunchStampAndCommandLine, Pieces) {
    const auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    EXPECT_EQ(LaunchStamp(t, 25200), "1700025200");
    // 1700000000 + 1000000000 = 2700000000, which wraps to 2700000000 - 4294967296 = -1594967296.
    EXPECT_EQ(LaunchStamp(t, 1000000000), "-1594967296");  // past 2^31: signed 32-bit, as read
    EXPECT_EQ(SplitCommandLine("client.exe  a\tb c "), (Names{"client.exe", "a", "b", "c"}));
}
