// "Yes" to "Hủy bỏ cập nhật?" with a real worker and a real server: whenever it comes, the run
// ends at its next safe point, nothing later is fetched or started, "game.ver" records exactly
// what was installed, and Play comes back only once the worker has stopped.
#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "flow/status_texts.h"
#include "flow/update_worker.h"
#include "flow/version_file.h"
#include "update_fixture.h"

namespace {
using Names = std::vector<std::string>;
const std::string kItem = "id,name\n1,sword\n";

// Notes every enabling of Play that comes while a cancelled run is still going.
class WatchingUi : public RecordingUi {
public:
    const UpdateWorker* worker = nullptr;
    std::atomic<bool> cancelled{false};
    std::atomic<int> enabledTooEarly{0};

    void SetPlayEnabled(bool enabled) override {
        if (enabled && cancelled && worker && worker->Running()) ++enabledTooEarly;
        RecordingUi::SetPlayEnabled(enabled);
    }
};

struct CancelRun : UpdateFixture {
    WatchingUi watching;
    std::string v0Data = "version 0";

    void SetUp() override {
        UpdateFixture::SetUp();
        WriteFile(game / kItemTablePath, kItem);
        WriteFile(game / "client.exe", "#!/bin/sh\necho started > started.marker\n");
        std::filesystem::permissions(game / "client.exe", std::filesystem::perms::owner_all);
    }

    // Two version patches: v0 carries data/v0.bin and data/z.txt (one installs both or
    // neither), v1 must never be fetched after a cancel.
    void ServeVersions(const std::string& options = "") {
        MakeArchive("v0.7z", {{"data/v0.bin", v0Data}, {"data/z.txt", "z"}}, options);
        MakeArchive("v1.7z", {{"data/v1.txt", "version 1"}});
        SetLists(OneServer(kItem), "", "\"v0.7z\" \"v1.7z\"");
    }

    UpdateContext WorkerContext() {
        UpdateContext ctx = Context(true);
        ctx.ui = &watching;
        return ctx;
    }

    // Gives the Yes: what the Close handler does once the user confirms.
    void Yes(UpdateWorker& worker) {
        worker.Cancel();
        watching.cancelled = true;
    }

    // The run's end as its finished callback saw it: the result, and whether the worker still
    // counted as running then.
    struct End {
        FlowResult result;
        bool runningAtFinish;
    };

    void ExpectEndedCleanly(const End& end) {
        EXPECT_EQ(end.result, FlowResult::Cancelled) << watching.LastStatus();
        EXPECT_FALSE(end.runningAtFinish);
        EXPECT_EQ(Fetched(), (Names{"v0.7z"}));  // no later step
        EXPECT_FALSE(std::filesystem::exists(game / "data/v1.txt"));
        EXPECT_FALSE(watching.clientStarted);
        EXPECT_FALSE(std::filesystem::exists(game / "started.marker"));
        EXPECT_EQ(watching.enabledTooEarly.load(), 0);
        EXPECT_TRUE(watching.Locked([&] { return watching.playEnabled.back(); }));
        EXPECT_FALSE(g_bUpdating);
        // game.ver advances exactly with what was installed: all of v0, or none of it.
        const std::string version = ReadFile(game / "game.ver");
        const bool installed = std::filesystem::exists(game / "data/v0.bin");
        EXPECT_EQ(std::filesystem::exists(game / "data/z.txt"), installed);
        EXPECT_EQ(version, installed ? "1" : "0");
        if (installed) {
            EXPECT_EQ(ReadFile(game / "data/v0.bin"), v0Data);
        }
        for (const auto& entry : std::filesystem::directory_iterator(game.path()))
            EXPECT_EQ(entry.path().filename().string().rfind(".zorv-staging", 0),
                      std::string::npos);
    }

    // Starts `worker`, lets `during` give the Yes, and waits for the run to end.
    End RunAndCancel(UpdateWorker& worker, const std::function<void()>& during) {
        watching.worker = &worker;
        std::promise<End> ended;
        EXPECT_TRUE(worker.Start(WorkerContext(), [&](FlowResult r) {
            ended.set_value(End{r, worker.Running()});
        }));
        during();
        std::future<End> end = ended.get_future();
        EXPECT_EQ(end.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const End result = end.get();
        watching.worker = nullptr;
        return result;
    }

    // Gives the Yes from the worker thread the moment the status line shows `text`.
    void YesOnStatus(UpdateWorker& worker, const std::string& text) {
        auto given = std::make_shared<std::atomic<bool>>(false);
        watching.onStatus = [this, &worker, text, given](const std::string& shown) {
            if (shown == text && !given->exchange(true)) Yes(worker);
        };
    }

    void WaitForStatus(const std::string& prefix) {
        for (int i = 0; i < 3000 && !watching.SawStatusStartingWith(prefix); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(watching.SawStatusStartingWith(prefix)) << prefix;
    }
};
}  // namespace

TEST_F(CancelRun, YesAtEachPointOfAStepEndsTheRun) {
    const struct {
        const char* status;  // the Yes lands as the worker shows this
        bool installs;       // the step has moved its files into place by then
    } cases[] = {
        {status::kDownloaded, false},  // the download has finished while the box was open
        {status::kExtracting, false},
        {status::kExtracted, true},
        {status::kPatchDone, true},  // between two steps
    };
    ServeVersions();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        std::filesystem::remove_all(game / "data");
        std::filesystem::remove(game / "game.ver");
        server.Reset();
        watching.Locked([&] {
            watching.statuses.clear();
            watching.playEnabled.clear();
        });
        watching.cancelled = false;
        UpdateWorker worker;
        YesOnStatus(worker, c.status);
        const End end = RunAndCancel(worker, [] {});
        watching.onStatus = nullptr;
        EXPECT_TRUE(watching.cancelled);
        ExpectEndedCleanly(end);
        EXPECT_EQ(ReadFile(game / "game.ver"), c.installs ? "1" : "0");
    }
}

TEST_F(CancelRun, YesDuringASlowDownload) {
    v0Data = RandomBytes(2'000'000, 5);
    ServeVersions("-mx0");
    server.SetRule("/Launcher/dat/v0.7z", R"({"trickle": 300000})");
    UpdateWorker worker;
    const End end = RunAndCancel(worker, [&] {
        WaitForStatus("Downloading... ");
        Yes(worker);
    });
    ExpectEndedCleanly(end);
    EXPECT_EQ(ReadFile(game / "game.ver"), "0");
    EXPECT_EQ(watching.LastStatus(), status::kCancelled);
}

TEST_F(CancelRun, YesDuringTheExtractionOfABigArchive) {
    v0Data = RandomBytes(48'000'000, 5);
    ServeVersions("-mx0");
    UpdateWorker worker;
    // Given as the extraction starts: a fixed wait would race the extraction, which now decodes
    // 48 MB on every core in a few milliseconds and may be done before the Yes.
    YesOnStatus(worker, status::kExtracting);
    ExpectEndedCleanly(RunAndCancel(worker, [] {}));
}

TEST_F(CancelRun, ANewRunAfterACancelStartsAfresh) {
    ServeVersions();
    UpdateWorker worker;
    YesOnStatus(worker, status::kDownloaded);
    ExpectEndedCleanly(RunAndCancel(worker, [] {}));
    watching.onStatus = nullptr;

    // Play again: the stop of the last run does not carry over.
    server.Reset();
    std::promise<FlowResult> done;
    ASSERT_TRUE(worker.Start(WorkerContext(), [&](FlowResult r) { done.set_value(r); }));
    EXPECT_EQ(done.get_future().get(), FlowResult::Launched);
    EXPECT_EQ(ReadFile(game / "game.ver"), "2");
}

TEST_F(CancelRun, CancelWithNoRunDoesNothing) {
    ServeVersions();
    UpdateWorker worker;
    worker.Cancel();
    std::promise<FlowResult> done;
    ASSERT_TRUE(worker.Start(WorkerContext(), [&](FlowResult r) { done.set_value(r); }));
    EXPECT_EQ(done.get_future().get(), FlowResult::Launched);
    EXPECT_EQ(Fetched(), (Names{"v0.7z", "v1.7z"}));
}
