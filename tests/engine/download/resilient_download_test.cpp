// Downloads that survive cuts, busy servers, changed files, dead mirrors and kills: each case
// runs against the real test server and checks the bytes on disk, what the observers saw and
// what was asked of the server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <thread>

#include "download/archive_download.h"
#include "download/download_folder.h"
#include "download/ranged_get.h"
#include "download/resume_record.h"
#include "temp_dir.h"
#include "test_server.h"

namespace {

// Keeps what it is shown, as a checksum helper would.
struct RecordingObserver : ByteObserver {
    // Restart empties this, so at the end it holds what was shown since the last restart; a byte
    // delivered twice, skipped or out of order makes it differ from the file.
    std::string bytes;
    int restarts = 0;
    void Restart() override {
        bytes.clear();
        ++restarts;
    }
    void Bytes(const void* data, std::size_t size) override {
        bytes.append(static_cast<const char*>(data), size);
    }
};

// Entry i of both vectors describes the same wait. The seconds are as reported, before
// retry.timeScale shortens them: a Retry-After of 7 is recorded as 7 even at a scale of 0.01.
struct Waits {
    std::vector<double> seconds;
    std::vector<bool> busy;
};

// 1048576 bytes, larger than each cut point used below, so a cut at 600000 still leaves 448576
// bytes to fetch.
constexpr std::size_t kSize = 1 << 20;

// Joins a served folder, a separate download folder and a recorder of what the downloader reports.
// The server is built from site's path, so site must stay declared before it; members are also
// destroyed in reverse order, so the folder outlives the server.
struct ResilientDownload : ::testing::Test {
    TempDir site;
    TempDir local;
    TestServer server{site.path()};
    const std::string data = RandomBytes(kSize, 7);
    std::filesystem::path file = local / "f.bin";
    // Atomic because CancelEndsABackoffWait sets it from a second thread while the download reads
    // it through the request's pointer.
    std::atomic<int> cancel{0};
    RecordingObserver observer;
    Waits waits;
    // Runs inside the retry callback, after the wait has been recorded. A test uses it to change
    // the site or start a cancel between two tries.
    std::function<void()> onWait;

    void SetUp() override { WriteFile(site / "f.bin", data); }

    // The request points at the fixture's own cancel flag and observer, so it must not outlive the
    // fixture. Tests adjust the returned copy when they need another retry policy.
    ArchiveDownload Request(std::vector<std::string> urls) {
        ArchiveDownload r;
        r.urls = std::move(urls);
        r.file = file;
        r.userAgent = "zorv-test";
        r.cancel = &cancel;
        r.retry.timeScale = 0.01;
        r.retry.stallSeconds = 2;
        r.observers = {&observer};
        return r;
    }

    // Exceptions from DownloadArchive pass through to the test. The waits recorded up to then
    // remain in the fixture, which is how the dead-address case can check them after the throw.
    DownloadOutcome Run(const ArchiveDownload& request) {
        DownloadEvents events;
        events.onRetryWait = [&](double s, int, int, bool busy) {
            waits.seconds.push_back(s);
            waits.busy.push_back(busy);
            if (onWait) onWait();
        };
        return DownloadArchive(request, events);
    }

    // Adds up all requests for the path, so bytes fetched twice count twice. That is what lets a
    // test tell a resumed download from one that started over.
    long long SentFor(const std::string& path) {
        long long sent = 0;
        for (const auto& r : server.Requests())
            if (r.path == path) sent += r.sent;
        return sent;
    }

    // Plants what an interrupted run leaves: the partial file, and its record at the path the
    // downloader derives from the file's name.
    void WritePartial(const std::string& bytes, const ResumeRecord& record) {
        WriteFile(file, bytes);
        ASSERT_TRUE(WriteResumeRecord(ResumeRecordPath(file), record));
    }
};

}  // namespace

TEST_F(ResilientDownload, TableOfFaults) {
    const std::string url = server.url("/f.bin");
    const std::string changed = RandomBytes(kSize, 8);
    // The steps are held as functions so that they run inside the loop, after its cleaning, and
    // not while the table is being built.
    const struct Case {
        const char* what;
        std::string rule;              // for /f.bin
        std::function<void()> before;  // plants what the case starts from
        std::function<std::vector<std::string>()> urls;
        std::string expected;             // the file at the end
        // An empty string stands for a request without a Range header. Three cuts of 200000 bytes
        // give "", then 200000-, 400000- and 600000-.
        std::vector<std::string> ranges;  // the Range of each request for /f.bin, in order
        // Counts error bodies too: two 503 answers with the 4-byte body "busy" make the limit
        // kSize + 8.
        long long fetchedAtMost;          // body bytes the server sent for /f.bin
    } cases[] = {
        {"cut three times, then whole",
         R"({"drop_after": 200000, "times": 3})",
         [] {},
         [&] { return std::vector<std::string>{url}; },
         data,
         {"", "bytes=200000-", "bytes=400000-", "bytes=600000-"},
         kSize},
        {"the server ignores ranges",
         R"([{"drop_after": 300000, "times": 1}, {"ignore_ranges": true}])",
         [] {},
         [&] { return std::vector<std::string>{url}; },
         data,
         {"", "bytes=300000-"},
         300000 + kSize},
        {"the file changes between tries",
         R"({"drop_after": 1000, "times": 1})",
         [] {},
         [&] { return std::vector<std::string>{url}; },
         changed,
         {"", "bytes=1000-"},
         1000 + kSize},
        {"416: the kept part is longer than the file",
         "",
         [&] {
             // The site's file shrinks to 500000 bytes while 600000 are kept, so the resume starts
             // past its end. The downloader must then drop the kept part and ask again without a
             // range.
             WriteFile(site / "f.bin", data.substr(0, 500000));
             WritePartial(std::string(600000, 'x'), ResumeRecord{url, kSize, "", ""});
         },
         [&] { return std::vector<std::string>{url}; },
         data.substr(0, 500000),
         {"bytes=600000-", ""},
         500000},
        {"503 with Retry-After, twice",
         R"({"status": 503, "body": "busy", "retry_after": "7", "times": 2})",
         [] {},
         [&] { return std::vector<std::string>{url}; },
         data,
         {"", "", ""},
         kSize + 8},
        {"a base that is down, then the next one whole",
         "",
         [] {},
         [&] {
             // The first address leaves no trace in the server's log, so a single request without
             // a range is expected.
             return std::vector<std::string>{"http://127.0.0.1:1/f.bin", url};
         },
         data,
         {""},
         kSize},
        {"404 on the first base",
         "",
         [] {},
         [&] {
             // The failed request is logged under /none/f.bin and therefore does not appear in the
             // ranges compared for /f.bin.
             return std::vector<std::string>{server.url("/none/f.bin"), url};
         },
         data,
         {""},
         kSize},
        {"a partial file from another address is not reused",
         "",
         [&] {
             // The kept bytes are a true prefix of the file; only the address in the record
             // differs. A whole fetch thus shows that the record decides, not the content.
             WritePartial(data.substr(0, 300000),
                          ResumeRecord{"http://127.0.0.1:1/f.bin", kSize, "", ""});
         },
         [&] { return std::vector<std::string>{url}; },
         data,
         {""},
         kSize},
        {"a partial file without a record is not reused",
         "",
         [&] { WriteFile(file, std::string(300000, 'x')); },
         [&] { return std::vector<std::string>{url}; },
         data,
         {""},
         kSize},
        {"a kept part with its record is resumed",
         "",
         [&] {
             // Address and size match, so only the remaining 748576 bytes may travel, even though
             // the record holds no validator.
             WritePartial(data.substr(0, 300000), ResumeRecord{url, kSize, "", ""});
         },
         [&] { return std::vector<std::string>{url}; },
         data,
         {"bytes=300000-"},
         kSize - 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.Reset();
        // Earlier cases replace or shorten this file, so it is restored before each one.
        WriteFile(site / "f.bin", data);
        // The previous case leaves a finished file here, which must not count as a kept part in
        // the next.
        std::filesystem::remove(file);
        std::filesystem::remove(ResumeRecordPath(file));
        observer = RecordingObserver{};
        waits = Waits{};
        onWait = nullptr;
        // The case is recognised by its text, so this string and the one in the table must change
        // together. Without the swap the download would end with the old data instead of the
        // changed bytes.
        if (std::string(c.what) == "the file changes between tries")
            onWait = [&] {
                // Written beside and renamed: a new file, so a new validator.
                WriteFile(site / "f.new", changed);
                std::filesystem::rename(site / "f.new", site / "f.bin");
            };
        if (!c.rule.empty()) server.SetRule("/f.bin", c.rule);
        // Must come after the removals above, or the planted partial file and record would be
        // deleted again.
        c.before();

        const DownloadOutcome outcome = Run(Request(c.urls()));
        EXPECT_EQ(outcome.result, DownloadResult::Complete);
        EXPECT_TRUE(ReadFile(file) == c.expected);
        EXPECT_TRUE(observer.bytes == c.expected);  // every byte once, in order
        EXPECT_FALSE(std::filesystem::exists(ResumeRecordPath(file)));
        std::vector<std::string> ranges;
        for (const auto& r : server.Requests())
            if (r.path == "/f.bin") ranges.push_back(r.range);
        EXPECT_EQ(ranges, c.ranges);
        EXPECT_LE(SentFor("/f.bin"), c.fetchedAtMost);
    }
}

TEST_F(ResilientDownload, RetryAfterAndBackoffAreReported) {
    server.SetRule("/f.bin", R"({"status": 503, "retry_after": "7", "times": 2})");
    Run(Request({server.url("/f.bin")}));
    // The rule covers two requests, so the third try succeeds and exactly two waits are reported.
    EXPECT_EQ(waits.seconds, (std::vector<double>{7, 7}));
    EXPECT_EQ(waits.busy, (std::vector<bool>{true, true}));

    // A dead address: 8 tries, with 1, 2, 4, 8, 16, 30, 30 seconds between them.
    waits = Waits{};
    EXPECT_THROW(Run(Request({"http://127.0.0.1:1/f.bin"})), NetworkError);
    // Eight tries have seven waits between them. The doubling stops at 30 where 32 would come
    // next, and after the last try the error is thrown without another wait.
    EXPECT_EQ(waits.seconds, (std::vector<double>{1, 2, 4, 8, 16, 30, 30}));

    // Other 4xx answers fail at once, and so does a Retry-After beyond two minutes.
    for (const char* rule : {R"({"status": 403})", R"({"status": 503, "retry_after": "121"})"}) {
        SCOPED_TRACE(rule);
        waits = Waits{};
        server.Reset();
        server.SetRule("/f.bin", rule);
        EXPECT_THROW(Run(Request({server.url("/f.bin")})), NetworkError);
        // No wait and a single logged request together show that the error was final at the first
        // answer.
        EXPECT_TRUE(waits.seconds.empty());
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST_F(ResilientDownload, NoRetryFailsAtTheFirstCutAndKeepsThePartialFile) {
    // The rule has no "times", so it would cut later requests as well; only the policy without
    // retries ends the run here.
    server.SetRule("/f.bin", R"({"drop_after": 300000})");
    auto request = Request({server.url("/f.bin")});
    request.retry = RetryPolicy::None();
    try {
        Run(request);
        FAIL() << "no exception";
    } catch (const NetworkError& e) {
        EXPECT_NE(std::string(e.what()).find("bytes remaining"), std::string::npos) << e.what();
    }
    EXPECT_EQ(std::filesystem::file_size(file), 300000u);  // a network failure keeps it
    const auto record = ReadResumeRecord(ResumeRecordPath(file));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->url, server.url("/f.bin"));
    EXPECT_EQ(record->size, kSize);
    // The validator from the server's answer has to be kept with the part, so that a later resume
    // can tell whether the file has changed.
    EXPECT_FALSE(record->Validator().empty());
}

TEST_F(ResilientDownload, StalledTransfersAreCutAndResumed) {
    // The server would stay silent for 600 seconds, so finishing soon depends on the client's
    // one-second stall limit. The second request, from 400000, shows that the bytes before the
    // stall were kept.
    server.SetRule("/f.bin", R"({"stall_after": 400000, "stall_seconds": 600, "times": 1})");
    auto request = Request({server.url("/f.bin")});
    request.retry.stallSeconds = 1;
    EXPECT_EQ(Run(request).result, DownloadResult::Complete);
    EXPECT_TRUE(ReadFile(file) == data);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].range, "bytes=400000-");
}

TEST_F(ResilientDownload, DiskErrorDeletesThePartialFile) {
    // A file size limit makes the write fail half-way, as a full disk would.
    server.SetRule("/f.bin", R"({"drop_after": 100000, "times": 1})");
    auto request = Request({server.url("/f.bin")});
    request.retry = RetryPolicy::None();
    EXPECT_THROW(Run(request), NetworkError);
    // Makes sure there is something to delete: without a record at this point, its absence at the
    // end would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(ResumeRecordPath(file)));

    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit holds for the whole process, hence the saved copy put back below. SIGXFSZ is
    // ignored meanwhile because its default action would kill the test, whereas an ignored signal
    // lets the write fail with an error.
    struct rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again without privileges. 300000 lies
    // above the 100000 bytes already kept and below kSize, so the write fails during the resumed
    // part.
    small.rlim_cur = 300000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // An EXPECT, not an ASSERT: a failure here must not leave the test before the limit and the
    // signal are restored.
    EXPECT_THROW(Run(Request({server.url("/f.bin")})), FileError);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(ResumeRecordPath(file)));
}

TEST_F(ResilientDownload, TooLittleFreeSpaceChangesNothing) {
    server.SetRule("/f.bin", R"({"length": 1152921504606846976})");  // 2^60 bytes announced
    try {
        Run(Request({server.url("/f.bin")}));
        FAIL() << "no exception";
    } catch (const NoSpaceError& e) {
        // Nothing is kept yet, so the space needed is the full announced length.
        EXPECT_EQ(e.needed, 1ull << 60);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(observer.bytes.empty());
}

TEST_F(ResilientDownload, CancelEndsABackoffWait) {
    server.SetRule("/f.bin", R"({"status": 503, "retry_after": "100"})");
    auto request = Request({server.url("/f.bin")});
    request.retry.timeScale = 1;  // a real 100-second wait
    std::thread canceller;
    onWait = [&] {
        // The hook runs on the downloading thread, before the wait it reports. The cancel
        // therefore comes from another thread, 50 ms later, when the wait is under way.
        canceller = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Set before the wake-up, so that the woken download finds the flag already raised.
            cancel = 1;
            WakeActiveDownload();
        });
    };
    EXPECT_EQ(Run(request).result, DownloadResult::Cancelled);
    canceller.join();
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(ResilientDownload, KilledMidDownloadThenTheNextRunFetchesOnlyTheRest) {
    server.SetRule("/f.bin", R"({"trickle": 300000, "times": 1})");
    // The child works on a copy of the fixture, while its requests reach the same server and are
    // logged there. What its observer sees never reaches the parent's, which is still empty when
    // the second run starts.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            Run(Request({server.url("/f.bin")}));
        } catch (...) {
        }
        ::_exit(0);
    }
    std::uintmax_t size = 0;
    for (int i = 0; i < 1000 && size < 200000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::error_code ec;
        size = std::filesystem::file_size(file, ec);
        // On an error file_size returns the largest value, which would end the loop as if enough
        // had arrived.
        if (ec) size = 0;  // not there yet
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Measured again after the child is gone, since it may have written more between the last poll
    // and the kill.
    const std::uintmax_t kept = std::filesystem::file_size(file);
    ASSERT_GE(kept, 200000u);
    ASSERT_LT(kept, kSize);

    const DownloadOutcome outcome = Run(Request({server.url("/f.bin")}));
    EXPECT_TRUE(outcome.resumed);
    EXPECT_EQ(outcome.fetched, kSize - kept);
    EXPECT_TRUE(ReadFile(file) == data);
    EXPECT_TRUE(observer.bytes == data);  // the kept part read back once, then the rest
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(kept) + "-");
    // With If-Range a server whose file has changed answers with the whole file, so old and new
    // bytes are not joined.
    EXPECT_FALSE(requests[1].ifRange.empty());
    EXPECT_EQ(requests[1].sent, static_cast<long long>(kSize - kept));
}

TEST_F(ResilientDownload, RangedGetAnswersOnlyTheAskedBytes) {
    // Both ends are inclusive: 1000 to 1999 is 1000 bytes.
    const auto piece = FetchRange(server.url("/f.bin"), 1000, 1999, "zorv-test");
    ASSERT_TRUE(piece);
    EXPECT_TRUE(piece->bytes == data.substr(1000, 1000));
    EXPECT_EQ(piece->totalSize, kSize);
    // The end lies beyond the file, so the answer is shortened to the last 10 bytes and is not an
    // error.
    const auto tail = FetchRange(server.url("/f.bin"), kSize - 10, kSize + 100, "zorv-test");
    EXPECT_TRUE(tail->bytes == data.substr(kSize - 10));
    // The range spans 100000 bytes against a limit of 1000.
    EXPECT_THROW(FetchRange(server.url("/f.bin"), 0, 99999, "zorv-test", 1000), NetworkError);
    EXPECT_THROW(FetchRange(server.url("/none"), 0, 9, "zorv-test"), NetworkError);
    server.SetRule("/f.bin", R"({"ignore_ranges": true})");
    // A server that ignores the range sends the whole file; this must be refused, not taken for
    // the ten bytes asked for.
    EXPECT_THROW(FetchRange(server.url("/f.bin"), 0, 9, "zorv-test"), NetworkError);
}

TEST(ResumeRecords, WrittenWholeAndReadBack) {
    TempDir dir;
    const auto path = dir / "a.7z.zorv-resume";
    const ResumeRecord record{"http://h/a.7z", 123, "\"e1\"", "Wed, 16 Dec 2026 03:00:00 GMT"};
    ASSERT_TRUE(WriteResumeRecord(path, record));
    const auto back = ReadResumeRecord(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->url, record.url);
    EXPECT_EQ(back->size, 123u);
    // Both validators are present here, and the strong ETag is preferred to the date.
    EXPECT_EQ(back->Validator(), "\"e1\"");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.7z.zorv-resume.new"));
    // A weak ETag cannot serve If-Range: Last-Modified does.
    EXPECT_EQ((ResumeRecord{"u", 1, "W/\"x\"", "date"}.Validator()), "date");
    // A line break inside a value would forge another field: refused.
    EXPECT_FALSE(WriteResumeRecord(path, ResumeRecord{"http://h/a\nsize 1", 5, "", ""}));
    // In turn: an empty file, a record without a size, a size with trailing letters, and an
    // unknown first line. Each must read as no record at all.
    for (const char* text : {"", "zorv-resume 1\nurl http://h/a\n", "zorv-resume 1\nsize 12x\n",
                             "other\nurl u\nsize 1\n"}) {
        WriteFile(path, text);
        EXPECT_FALSE(ReadResumeRecord(path)) << text;
    }
}
