// The player's pause: the transfer stops at once keeping its bytes and its resume record, the
// download waits, and once resumed it asks for the rest by Range; a cancel while paused keeps the
// partial file for the next run. Ranged reads pause and resume the same way.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "download/archive_download.h"
#include "download/download_folder.h"
#include "download/ranged_get.h"
#include "download/resume_record.h"
#include "temp_dir.h"
#include "test_server.h"

namespace {
using namespace std::chrono_literals;

// Holds what the download has reported since the last restart. A restart in mid-download empties
// it, so a later comparison with the whole file also shows that the delivered bytes form one
// unbroken run.
struct RecordingObserver : ByteObserver {
    std::string bytes;
    void Restart() override { bytes.clear(); }
    void Bytes(const void* data, std::size_t size) override {
        bytes.append(static_cast<const char*>(data), size);
    }
};

// 2 MiB is 2097152 bytes, well above the 200000 and 300000 byte marks at which the tests pause.
constexpr std::size_t kSize = 2 << 20;

// A missing file counts as 0 bytes, so a test can poll before the download has created it; without
// the error code file_size would throw.
std::uintmax_t SizeOf(const std::filesystem::path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

// The condition is tested once more after the loop, so one that comes true during the last sleep
// still counts. It is called repeatedly and must tolerate that.
template <typename F>
bool WaitFor(F done, std::chrono::milliseconds limit = 20s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    return done();
}

// The flags and counters are atomic because the download runs on its own thread while the test
// reads and sets them. The server is declared after the folder it serves, so it is built later and
// destroyed first.
struct PausedDownload : ::testing::Test {
    TempDir site;
    TempDir local;
    TestServer server{site.path()};
    const std::string data = RandomBytes(kSize, 11);
    std::filesystem::path file = local / "f.bin";
    std::atomic<int> cancel{0};
    std::atomic<bool> pause{false};
    RecordingObserver observer;
    std::atomic<int> paused{0}, resumed{0};
    std::atomic<std::uint64_t> pausedAt{0};

    void SetUp() override {
        WriteFile(site / "f.bin", data);
        server.SetRule("/f.bin", R"({"trickle": 400000})");
    }

    // The thread uses the fixture through this, so the returned future must be kept: its
    // destructor waits for the download to end. A second call goes on with the same file and
    // flags.
    std::future<DownloadOutcome> Start() {
        return std::async(std::launch::async, [this] {
            ArchiveDownload r;
            r.urls = {server.url("/f.bin")};
            r.file = file;
            r.userAgent = "zorv-test";
            r.cancel = &cancel;
            r.pause = &pause;
            r.observers = {&observer};
            DownloadEvents events;
            events.onPaused = [this](std::uint64_t done) {
                // Stored before the counter rises, so a test that sees paused reach 1 reads the
                // offset belonging to that pause.
                pausedAt = done;
                ++paused;
            };
            events.onResumed = [this] { ++resumed; };
            return DownloadArchive(r, events);
        });
    }

    void Pause() {
        // The flag is set before the wake-up, so the woken download finds it already changed.
        pause = true;
        WakeActiveDownload();
    }
    void Resume() {
        pause = false;
        WakeActiveDownload();
    }
};
}  // namespace

TEST_F(PausedDownload, StopsAtOnceKeepsItsBytesAndGoesOnFromTheSameByte) {
    auto running = Start();
    ASSERT_TRUE(WaitFor([&] { return SizeOf(file) > 300000; }));
    const auto asked = std::chrono::steady_clock::now();
    Pause();
    ASSERT_TRUE(WaitFor([&] { return paused == 1; }, 1s)) << "not paused within a second";
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    // Stopped: nothing more reaches the file, which is kept with its record.
    const std::uintmax_t kept = SizeOf(file);
    EXPECT_EQ(pausedAt.load(), kept);
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(SizeOf(file), kept);
    EXPECT_LT(kept, kSize);
    const auto record = ReadResumeRecord(ResumeRecordPath(file));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size, kSize);
    EXPECT_EQ(server.Requests().size(), 1u);
    // A zero wait only asks for the state. It gives timeout for a running task because Start uses
    // launch::async; a deferred one would answer differently.
    EXPECT_EQ(running.wait_for(0s), std::future_status::timeout);  // waiting, not ended

    Resume();
    ASSERT_EQ(running.wait_for(20s), std::future_status::ready);
    const DownloadOutcome outcome = running.get();
    EXPECT_EQ(outcome.result, DownloadResult::Complete);
    EXPECT_EQ(resumed, 1);
    EXPECT_TRUE(ReadFile(file) == data);
    EXPECT_TRUE(observer.bytes == data);  // every byte seen once: no restart
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(kept) + "-");
    EXPECT_FALSE(requests[1].ifRange.empty());
    // One call covers both requests, so its count is kept plus kSize - kept. In the cancel test
    // the second call counts only kSize - kept.
    EXPECT_EQ(outcome.fetched, kSize);  // the kept part once, then only the rest
    EXPECT_FALSE(std::filesystem::exists(ResumeRecordPath(file)));
}

TEST_F(PausedDownload, ACancelWhilePausedKeepsThePartialFileForTheNextRun) {
    auto running = Start();
    ASSERT_TRUE(WaitFor([&] { return SizeOf(file) > 200000; }));
    Pause();
    ASSERT_TRUE(WaitFor([&] { return paused == 1; }, 1s));
    // The pause flag stays set here, so the cancel has to end the wait by itself.
    cancel = 1;
    WakeActiveDownload();
    ASSERT_EQ(running.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(running.get().result, DownloadResult::Cancelled);
    const std::uintmax_t kept = SizeOf(file);
    EXPECT_GT(kept, 200000u);
    EXPECT_TRUE(ReadResumeRecord(ResumeRecordPath(file)));

    // The next start: no pause, the rest only.
    cancel = 0;
    // Still set from the first run; left so, the new download would be asked to pause too.
    pause = false;
    server.SetRule("/f.bin", "{}");
    observer.bytes.clear();
    auto next = Start();
    ASSERT_EQ(next.wait_for(20s), std::future_status::ready);
    const DownloadOutcome outcome = next.get();
    EXPECT_TRUE(outcome.resumed);
    EXPECT_EQ(outcome.fetched, kSize - kept);
    EXPECT_TRUE(ReadFile(file) == data);
    EXPECT_EQ(server.Requests().back().range, "bytes=" + std::to_string(kept) + "-");
}

TEST_F(PausedDownload, ARangedReadAsksForTheRestOnceResumed) {
    std::atomic<std::size_t> sent{0};
    auto reading = std::async(std::launch::async, [&] {
        // The last byte is inclusive: 1000 to 1000999 is exactly 1000000 bytes.
        return FetchRange(server.url("/f.bin"), 1000, 1000 + 1000000 - 1, "zorv-test", 2000000,
                          StopFlags{&cancel, nullptr, &pause});
    });
    // A ranged read writes no file to watch, so progress is taken from the server's count. The
    // list may still be empty on the first polls.
    ASSERT_TRUE(WaitFor([&] {
        const auto requests = server.Requests();
        return !requests.empty() && requests[0].sent > 200000;
    }));
    Pause();
    // No pause callback is passed here, so the test gives the read a fixed time and then checks
    // that it has not ended.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(reading.wait_for(0s), std::future_status::timeout);
    Resume();
    ASSERT_EQ(reading.wait_for(20s), std::future_status::ready);
    const std::optional<RangedPiece> piece = reading.get();
    ASSERT_TRUE(piece);
    EXPECT_TRUE(piece->bytes == data.substr(1000, 1000000));
    // The total is the size of the whole file on the server, not of the piece asked for.
    EXPECT_EQ(piece->totalSize, kSize);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].range, "bytes=1000-1000999");
    EXPECT_NE(requests[1].range.rfind("bytes=", 0), std::string::npos);
    EXPECT_NE(requests[1].range, requests[0].range);
    // The test cannot know how many bytes had arrived, so it leaves the new start open and checks
    // only that the range changed and its end did not.
    EXPECT_EQ(requests[1].range.substr(requests[1].range.find('-')), "-1000999");
    (void)sent;
}

TEST_F(PausedDownload, APauseDuringABackoffWaitShowsAtOnce) {
    // The server asks for a wait of 100 seconds, once. Finishing within the 20 seconds allowed
    // below therefore shows that the pause broke into the wait and that resuming did not sit out
    // the rest.
    server.SetRule("/f.bin", R"({"status": 503, "retry_after": "100", "times": 1})");
    std::atomic<int> waits{0};
    auto running = std::async(std::launch::async, [&] {
        ArchiveDownload r;
        r.urls = {server.url("/f.bin")};
        r.file = file;
        r.userAgent = "zorv-test";
        r.cancel = &cancel;
        r.pause = &pause;
        DownloadEvents events;
        events.onRetryWait = [&](double, int, int, bool) { ++waits; };
        events.onPaused = [&](std::uint64_t) { ++paused; };
        return DownloadArchive(r, events);
    });
    // Pausing only after the wait was announced makes sure the pause meets the backoff and not a
    // running transfer.
    ASSERT_TRUE(WaitFor([&] { return waits == 1; }));
    Pause();
    ASSERT_TRUE(WaitFor([&] { return paused == 1; }, 1s));
    Resume();
    ASSERT_EQ(running.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(running.get().result, DownloadResult::Complete);
    EXPECT_TRUE(ReadFile(file) == data);
}
