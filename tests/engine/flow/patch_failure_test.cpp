/*
 * Runs the whole update over a site whose one listed patch, bad.7z, cannot be fetched, read,
 * written or finished, and checks that the game folder keeps its version and its files. SetUp lays
 * down the good state, each test then breaks the archive, the server's answers or the download
 * folder, and UpdateThreadProc runs on the calling thread, except where a cancel has to arrive
 * from outside. What the player would see is read back from the recording ui, which cases in a
 * loop share, so they clear what they compare before each run. One test needs none of this and
 * checks only how an error text is shortened for the status line.
 */
#include <chrono>
#include <random>
#include <thread>

#include "download/archive_download.h"
#include "flow/status_texts.h"
#include "flow/update_worker.h"
#include "hostile_archive.h"
#include "update_fixture.h"

namespace {
using Clock = std::chrono::steady_clock;

struct PatchFailures : UpdateFixture {
    // The process id keeps test processes running side by side from seeing each other's file.
    const std::string outside = "/tmp/zorv-evil-" + std::to_string(::getpid());

    // The lists name bad.7z before it exists, so a test that gets as far as the download makes the
    // archive itself. A file left at `outside` by an earlier process with the same id would look
    // like an escape, so it goes first.
    void SetUp() override {
        UpdateFixture::SetUp();
        WriteFile(game / "data/keep.txt", "good");
        WriteFile(game / kItemTablePath, "item");
        SetLists(OneServer("item"), "", "\"bad.7z\"");
        std::filesystem::remove(outside);
    }

    // Shared end state of a failed run: version and content unchanged, nothing written at the two
    // places the hostile entries aim for, the play button enabled again and the updating flag
    // down. In the loop, rfind(prefix, 0) gives 0 for a name that starts with the staging prefix
    // and npos otherwise, so a leftover staging folder fails the check.
    void ExpectNothingInstalled(FlowResult result) {
        EXPECT_EQ(result, FlowResult::Failed) << ui.LastStatus();
        EXPECT_EQ(ReadFile(game / "game.ver"), "0");
        EXPECT_EQ(ReadFile(game / "data/keep.txt"), "good");
        EXPECT_FALSE(std::filesystem::exists(outside));
        EXPECT_FALSE(std::filesystem::exists(game.path().parent_path() / "evil.txt"));
        EXPECT_TRUE(ui.playEnabled.back());
        EXPECT_FALSE(g_bUpdating);
        for (const auto& entry : std::filesystem::directory_iterator(game.path()))
            EXPECT_EQ(entry.path().filename().string().rfind(".zorv-staging", 0),
                      std::string::npos);
    }
};
}  // namespace

// An empty `base` keeps the fixture's server and an empty `rule` leaves its answers alone, so each
// case changes just one side.
TEST_F(PatchFailures, NetworkErrorsSayWhatHappenedWithCurlsTextBehindAndExit) {
    // Random bytes stored without compression keep the body near 300000 bytes, well past the
    // 100000 at which the last case drops the connection.
    MakeArchive("bad.7z", {{"data/keep.txt", RandomBytes(300000, 1)}}, "-mx0");
    const struct {
        const char* what;
        std::string base;
        std::string rule;
        const char* sentence;
    } cases[] = {
        {"refused, on every try", "http://127.0.0.1:1", "", status::kServerUnreachable},
        {"not found", "", R"({"status": 404})", status::kServerFailed},
        {"server error, on every try", "", R"({"status": 503, "body": "busy"})",
         status::kServerFailed},
        // Resumed tries that never get further than the first.
        {"dropped mid-body by a server that ignores ranges", "",
         R"({"drop_after": 100000, "ignore_ranges": true})", status::kConnectionLost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.Reset();
        // Cleared so that a caption from the case before cannot satisfy the check below.
        ui.closeCaption.clear();
        if (!c.rule.empty()) server.SetRule("/Launcher/dat/bad.7z", c.rule);
        auto ctx = Context(true);
        if (!c.base.empty()) ctx.baseUrl = c.base;
        ExpectNothingInstalled(UpdateThreadProc(ctx));
        EXPECT_EQ(ui.closeCaption, status::kCloseAfterError);
        EXPECT_EQ(ui.LastStatus(), c.sentence);
        // A digit shows that the detail kept something specific, such as a port or an HTTP status.
        EXPECT_NE(ui.failureDetail.find_first_of("0123456789"), std::string::npos)
            << ui.failureDetail;
        EXPECT_EQ(ui.positions.back(), 0);  // the bar is back at the start
        EXPECT_FALSE(ui.clientStarted);
    }
}

TEST_F(PatchFailures, BadArchivesNeverReplaceGoodFiles) {
    const std::string newer = RandomBytes(200000, 2);
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"bad CRC in stored data",
         [&] {
             MakeArchive("bad.7z", {{"data/keep.txt", newer}, {"data/zz.txt", "later"}}, "-mx0");
             std::string bytes = ReadFile(ArchivePath("bad.7z"));
             // The data is stored, so a third of the way in, about byte 66700, lies inside
             // keep.txt's 200000 bytes. The XOR always changes the byte and leaves the size alone,
             // so only the checksum can tell.
             bytes[bytes.size() / 3] ^= 0x55;
             WriteFile(ArchivePath("bad.7z"), bytes);
         }},
        {"truncated",
         [&] {
             MakeArchive("bad.7z", {{"data/keep.txt", newer}});
             std::string bytes = ReadFile(ArchivePath("bad.7z"));
             // A 7z file keeps its list of entries at the end, so the first half has content but
             // no list.
             WriteFile(ArchivePath("bad.7z"), bytes.substr(0, bytes.size() / 2));
         }},
        {"encrypted",
         [&] {
             MakeArchive("bad.7z", {{"data/keep.txt", newer}}, "-pSECRET");
         }},
        {"empty body", [&] { WriteFile(ArchivePath("bad.7z"), ""); }},
        {"not an archive", [&] { WriteFile(ArchivePath("bad.7z"), "<html>\"oops\"</html>"); }},
        {"traversal",
         [&] {
             // The sound entry comes first: an install that went entry by entry would have
             // replaced keep.txt before it met the bad one. The next two cases are built the same
             // way.
             WriteRaw7z(ArchivePath("bad.7z"), {{"data/keep.txt", "new"}, {"../evil.txt", "x"}});
         }},
        {"absolute",
         [&] {
             WriteRaw7z(ArchivePath("bad.7z"), {{"data/keep.txt", "new"}, {outside, "x"}});
         }},
        {"symbolic link",
         [&] {
             // The third field is the link's target. The last entry would be written through the
             // link, into /tmp.
             WriteRaw7z(ArchivePath("bad.7z"),
                        {{"data/keep.txt", "new"}, {"link", "", "/tmp"}, {"link/x.txt", "x"}});
         }},
        {"folder where a file goes",
         [&] {
             std::filesystem::create_directories(game / "data/zz.txt");
             MakeArchive("bad.7z", {{"data/keep.txt", "new"}, {"data/zz.txt", "x"}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(site / "Launcher/dat");
        c.make();
        ui.closeCaption.clear();
        const FlowResult result = UpdateThreadProc(Context(true));
        // Every entry of the last case reads back sound: its places are checked before any
        // file moves, so keep.txt is not replaced either.
        std::filesystem::remove_all(game / "data/zz.txt");
        ExpectNothingInstalled(result);
        EXPECT_TRUE(ui.LastStatus().rfind(status::kExtractFailed, 0) == 0) << ui.LastStatus();
        // Unlike a network failure, a bad archive sets no closing caption.
        EXPECT_EQ(ui.closeCaption, "");
        EXPECT_FALSE(std::filesystem::exists(game / "bad.7z"));
        // exists() follows links, and /tmp is there, so an installed link would be seen.
        EXPECT_FALSE(std::filesystem::exists(game / "link"));
    }
}

// The archive is sound here, so the failure can come only from the place it is written to.
TEST_F(PatchFailures, ArchiveFileThatCannotBeCreated) {
    MakeArchive("bad.7z", {{"data/keep.txt", "new"}});
    // A folder holds the archive's name in the download folder.
    std::filesystem::create_directories(game / ".zorv-downloads/bad.7z");
    ExpectNothingInstalled(UpdateThreadProc(Context(true)));
    EXPECT_TRUE(ui.LastStatus().rfind(status::kFileWriteFailed, 0) == 0) << ui.LastStatus();
}

TEST_F(PatchFailures, CancelWhileSendingAndWhileStalled) {
    MakeArchive("bad.7z", {{"data/keep.txt", RandomBytes(2000000, 1)}}, "-mx0");
    for (const char* rule : {R"({"trickle": 400000})", R"({"stall_after": 65536})"}) {
        SCOPED_TRACE(rule);
        server.Reset();
        server.SetRule("/Launcher/dat/bad.7z", rule);
        // The wait below looks for a "Downloading... " line, and one left from the first pass
        // would end it at once.
        ui.Locked([&] { ui.statuses.clear(); });
        // Starts at a value the test does not expect, so the check cannot pass unless the worker
        // sets it.
        FlowResult result = FlowResult::Launched;
        std::thread worker([&] { result = UpdateThreadProc(Context(true)); });
        // Waits at most 500 times 10 ms, 5 seconds, so a run that never starts downloading fails
        // the checks instead of hanging here.
        for (int i = 0; i < 500 && !ui.SawStatusStartingWith("Downloading... "); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Lets the transfer get well under way, so that the cancel lands in the middle of it or in
        // the stall.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto cancelled = Clock::now();
        RequestCancel();
        worker.join();
        // A hang would show here; the benchmark measures how quick it is.
        EXPECT_LT(Clock::now() - cancelled, std::chrono::seconds(2));
        EXPECT_EQ(result, FlowResult::Cancelled);
        EXPECT_EQ(ui.LastStatus(), status::kCancelled);
        EXPECT_EQ(ui.Locked([&] { return ui.positions.back(); }), 0);
        EXPECT_FALSE(g_bUpdating);
        // The partial file stays, in the download folder, for the next run to resume.
        EXPECT_GT(std::filesystem::file_size(game / ".zorv-downloads/bad.7z"), 0u);
        EXPECT_FALSE(std::filesystem::exists(game / "bad.7z"));
        EXPECT_EQ(ReadFile(game / "game.ver"), "0");
        EXPECT_EQ(ReadFile(game / "data/keep.txt"), "good");
        EXPECT_FALSE(ui.clientStarted);
    }
}

TEST_F(PatchFailures, ClosingBetweenStepsFetchesNothingMore) {
    // The worst order: the close came while the flow was between two steps, its cancel was
    // cleared for the next step, and only the stop flag tells.
    std::atomic<bool> closing{false};
    // The hook raises the stop flag from inside the run, at the moment the connecting status is
    // shown. RequestCancel is not called, so the flag alone has to end the run.
    ui.onStatus = [&](const std::string& text) {
        if (text == status::kConnecting) closing = true;
    };
    auto ctx = Context(true);
    ctx.stop = &closing;
    EXPECT_EQ(UpdateThreadProc(ctx), FlowResult::Cancelled);
    EXPECT_TRUE(Fetched().empty());
    EXPECT_EQ(ReadFile(game / "game.ver"), "0");
    EXPECT_FALSE(g_bUpdating);
    EXPECT_FALSE(ui.clientStarted);
}

// The limit counts UTF-16 units: "ệ" is three bytes but one unit, so 254 letters and "ệ" fit
// exactly. An emoji takes two, so it fits after 253 letters and is dropped whole after 254.
TEST(StatusErrors, CutAt255CharactersNeverInsideOne) {
    const std::string a255(255, 'a');
    const std::string viet = "Không thể ghi tập tin ";  // several two- and three-byte characters
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"short", "short"},
        {a255, a255},
        {a255 + "b", a255},
        {std::string(254, 'a') + "ệ" + "x", std::string(254, 'a') + "ệ"},
        {std::string(254, 'a') + "😀", std::string(254, 'a')},  // two units: does not fit
        {std::string(253, 'a') + "😀" + "x", std::string(253, 'a') + "😀"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortenStatusError(c.text), c.expected);
    std::string many;
    // 22 characters, 20 times, make 440, well over the limit, while a cut at 255 bytes would leave
    // fewer than 255 characters.
    for (int i = 0; i < 20; ++i) many += viet;
    const std::string cut = ShortenStatusError(many);
    // The result must be an unchanged beginning of the text, with nothing added to mark the cut.
    EXPECT_EQ(cut, many.substr(0, cut.size()));
    EXPECT_EQ(DecodeUtf8Text(cut).size(), 255u);  // characters, not bytes
}

TEST_F(PatchFailures, StalledServerFailsOnceItsTriesRunOut) {
    // A server that stalls at the same place on every try (it ignores ranges): each try is cut
    // after the stall limit, and the step fails after the last.
    MakeArchive("bad.7z", {{"data/keep.txt", RandomBytes(300000, 1)}}, "-mx0");
    server.SetRule("/Launcher/dat/bad.7z", R"({"stall_after": 30000, "ignore_ranges": true})");
    auto ctx = Context(true);
    ctx.retry.stallSeconds = 1;
    // The first request counts as a try: two tries give the two fetches of bad.7z expected at the
    // end.
    ctx.retry.maxTries = 2;
    ExpectNothingInstalled(UpdateThreadProc(ctx));
    EXPECT_EQ(ui.closeCaption, status::kCloseAfterError);
    EXPECT_EQ(ui.LastStatus(), status::kConnectionLost);
    // The number is the stallSeconds set above.
    EXPECT_EQ(ui.failureDetail, "No data received for 1 seconds");
    EXPECT_EQ(Fetched(), (std::vector<std::string>{"bad.7z", "bad.7z"}));
}
