// Files of a delivery that go on after a cut, a pause or a killed run, against the test server on
// 127.0.0.1 that cuts, pads and stalls its answers: a kept download that already holds every
// piece is moved into place with no request; an answer that cannot continue a kept download
// starts it again whole; a delta goes on by range from its next byte, and one that fails twice
// gives way to the object's missing pieces; the progress counts the bytes that really arrived.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "base/errors.h"
#include "delivery/delivery_apply.h"
#include "delivery/delivery_plan.h"
#include "delivery/hash_text.h"
#include "delivery/manifest.h"
#include "delivery/site_paths.h"
#include "download/wakeup.h"
#include "signature/content_hash.h"
#include "two_version_site.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPiece = 1 << 20;

class FetchResume : public TwoVersionSite {
protected:
    void SetUp() override {
        // The large file's middle rewritten with bytes that do not compress: its delta is about
        // three pieces, its object about six.
        const std::string big = RandomBytes(6 * kPiece + 777, 31);
        v1 = {{"data/big.dat", {big}}, {"data/note.txt", {"một\n"}}};
        v2 = v1;
        std::string changed = big;
        changed.replace(kPiece + 10, 3 * kPiece, RandomBytes(3 * kPiece, 32));
        v2["data/big.dat"] = {changed};
        v2["data/note.txt"] = {"hai\n"};
        PublishVersions();
    }

    const ManifestEntry& Big() const { return *manifest2.Find("data/big.dat"); }
    std::string BigObject() const { return "/Launcher/" + ObjectPath(Big().hash); }
    std::string BigDelta() const {
        return "/Launcher/" + DeltaPath(manifest1.Find("data/big.dat")->hash, Big().hash);
    }
    std::uint64_t DeltaSize() const { return Big().deltas.at(0).size; }
    // Where a run keeps the large file's download between runs.
    fs::path KeptDownload() const {
        return game / ".zorv-downloads" / ("file-" + HashText(Big().hash));
    }

    // The progress never says more arrived than the whole, nor goes back, and ends at the whole.
    static void ExpectTrueProgress(const Applied& run) {
        ASSERT_FALSE(run.progress.empty());
        std::uint64_t last = 0;
        for (const auto& [done, total] : run.progress) {
            EXPECT_LE(done, total);
            EXPECT_GE(done, last);
            last = done;
        }
        EXPECT_EQ(run.progress.back().first, run.progress.back().second);
    }
};

// "bytes=N-": N.
long long RangeStart(const std::string& range) {
    return range.rfind("bytes=", 0) == 0 ? std::stoll(range.substr(6)) : -1;
}

TEST_F(FetchResume, KeptDownloadHoldingEveryPieceIsPlacedWithNoRequest) {
    struct Case {
        const char* name;
        bool repair;     // a repair of a version-2 folder that lost the file, not an update
        bool paddedRun;  // the download was left by a run that got 5000 bytes too many
    };
    const Case cases[] = {
        {"left by a run killed after the last piece", false, false},
        {"left by a killed run, then a repair", true, false},
        {"left by an answer 5000 bytes longer than the object", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game);
        fs::create_directories(game);
        if (c.repair) {
            WriteTree(game, v2);
            fs::remove(game / "data/big.dat");
        }
        if (c.paddedRun) {
            // Every byte of the object, a moment's wait (its pieces written), then 5000 more.
            const std::uint64_t size = Big().ObjectSize();
            server->SetRule(BigObject(), R"({"pad": 5000, "stall_after": )" + std::to_string(size) +
                                             R"(, "stall_seconds": 0.3, "times": 1})");
            const Applied first = Apply(false);
            EXPECT_FALSE(first.done);
            EXPECT_NE(first.error.find("data/big.dat: dữ liệu tải về không khớp với danh mục"),
                      std::string::npos)
                << first.error;
        } else {
            fs::create_directories(KeptDownload().parent_path());
            WriteFile(KeptDownload(), v2["data/big.dat"].bytes);
        }
        ASSERT_TRUE(fs::exists(KeptDownload()));
        server->Reset();
        const Applied run = Apply(false, c.repair ? PlanPurpose::Repair : PlanPurpose::Update);
        EXPECT_TRUE(run.done) << run.error;
        ExpectVersion2();
        EXPECT_TRUE(RequestsOf(BigObject()).empty());
        ExpectTrueProgress(run);
        server->Reset();
    }
}

TEST_F(FetchResume, AnswerThatCannotContinueAKeptDownloadStartsItAgainWhole) {
    struct Case {
        const char* name;
        const char* rule;  // of the first request for the object
    };
    const Case cases[] = {
        {"416", R"({"status": 416, "times": 1})"},
        {"200 with the whole object", R"({"ignore_ranges": true, "times": 1})"},
        {"206 from a later byte", R"({"shift_range": 1000, "times": 1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game);
        fs::create_directories(KeptDownload().parent_path());
        WriteFile(KeptDownload(), v2["data/big.dat"].bytes.substr(0, 2 * kPiece));
        server->Reset();
        server->SetRule(BigObject(), c.rule);
        const Applied run = Apply(false);
        EXPECT_TRUE(run.done) << run.error;
        ExpectVersion2();
        const std::vector<LoggedRequest> asked = RequestsOf(BigObject());
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(RangeStart(asked[0].range), static_cast<long long>(Big().PieceOffset(2)));
        EXPECT_EQ(asked[1].range, "");  // whole
        EXPECT_EQ(asked[1].sent, static_cast<long long>(Big().ObjectSize()));
        ExpectTrueProgress(run);
    }
}

TEST_F(FetchResume, PauseOnceEveryByteArrivedPlacesTheFileWithNoFurtherRequest) {
    fs::create_directories(game);
    // Every byte of the object, then the answer does not end (no length, the server waits):
    // the pause comes with all the pieces checked and the transfer still open.
    server->SetRule(BigObject(), R"({"no_length": true, "stall_after": )" +
                                     std::to_string(Big().ObjectSize()) +
                                     R"(, "stall_seconds": 5})");
    std::thread pauser([&] {
        for (int i = 0; i < 400; ++i) {
            if (SentFor(BigObject()) >= static_cast<long long>(Big().ObjectSize())) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pause.store(true);
        WakeDownloads();
    });
    const Applied run = Apply(false, PlanPurpose::Update, [&] {
        pause.store(false);  // resumed at once
        WakeDownloads();
    });
    pauser.join();
    EXPECT_TRUE(run.done) << run.error;
    ExpectVersion2();
    EXPECT_EQ(RequestsOf(BigObject()).size(), 1u);
}

TEST_F(FetchResume, DeltaCutAgainAndAgainGoesOnByRangeFromItsNextByte) {
    WriteTree(game, v1);
    // A line that drops far more often than the delta takes: every answer ends after a
    // twelfth of it (more cuts than a file's tries).
    const std::uint64_t cut = DeltaSize() / 12;
    server->SetRule(BigDelta(), R"({"cut_every": )" + std::to_string(cut) + "}");
    const Applied run = Apply(true);
    EXPECT_TRUE(run.done) << run.error;
    ExpectVersion2();
    const std::vector<LoggedRequest> asked = RequestsOf(BigDelta());
    ASSERT_GE(asked.size(), 13u);
    long long next = 0;
    for (const LoggedRequest& r : asked) {
        EXPECT_EQ(next == 0 ? "" : "bytes=" + std::to_string(next) + "-", r.range);
        next += r.sent;
    }
    EXPECT_EQ(next, static_cast<long long>(DeltaSize()));  // no byte twice
    ExpectTrueProgress(run);
    // Every byte the server sent arrived (each answer was cut after whole bytes): the whole
    // the progress ends at is what the server sent.
    long long sent = 0;
    for (const LoggedRequest& r : server->Requests()) sent += r.sent;
    EXPECT_EQ(run.progress.back().second, static_cast<std::uint64_t>(sent));
}

TEST_F(FetchResume, PausedDeltaGoesOnByRangeWithItsDecoderKept) {
    WriteTree(game, v1);
    server->SetRule(BigDelta(), R"({"trickle": 3000000})");
    std::thread pauser([&] {
        for (int i = 0; i < 400 && SentFor(BigDelta()) < static_cast<long long>(DeltaSize() / 2);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pause.store(true);
        WakeDownloads();
    });
    const Applied run = Apply(true, PlanPurpose::Update, [&] {
        server->SetRule(BigDelta(), "{}");
        pause.store(false);
        WakeDownloads();
    });
    pauser.join();
    EXPECT_TRUE(run.done) << run.error;
    ExpectVersion2();
    const std::vector<LoggedRequest> asked = RequestsOf(BigDelta());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].range, "");
    const long long from = RangeStart(asked[1].range);
    EXPECT_GT(from, static_cast<long long>(DeltaSize() / 4));
    EXPECT_EQ(from + asked[1].sent, static_cast<long long>(DeltaSize()));
    ExpectTrueProgress(run);
}

TEST_F(FetchResume, DeltaThatCannotBeHadGivesWayToTheObjectsMissingPieces) {
    struct Case {
        const char* name;
        const char* rule;        // of the delta's requests; none: its bytes damaged instead
        std::size_t deltaAsks;   // requests for the delta
        std::size_t firstPiece;  // the object is asked for from this piece on, or later
    };
    const Case cases[] = {
        // Damaged late in its bytes: the pieces before it are sound and kept.
        {"damaged on the server (fetched twice)", nullptr, 2, 1},
        {"on no server", R"({"status": 404})", 1, 0},
        // Cut half-way, then every range answered whole and cut at the same place: begun
        // again, cut again, and the object (whole: the server does no ranges).
        {"cut by a server that does no ranges", R"({"drop_after": 1600000, "ignore_ranges": true})",
         3, 0},
    };
    const fs::path delta = Site() / BigDelta().substr(1);
    const std::string sound = ReadFile(delta);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game);
        WriteTree(game, v1);
        server->Reset();
        std::string bytes = sound;
        if (c.rule)
            server->SetRule(BigDelta(), c.rule);
        else
            bytes[bytes.size() * 3 / 4] ^= 0x40;
        WriteFile(delta, bytes);
        const Applied run = Apply(true);
        EXPECT_TRUE(run.done) << run.error;
        ExpectVersion2();
        EXPECT_EQ(RequestsOf(BigDelta()).size(), c.deltaAsks);
        const std::vector<LoggedRequest> objects = RequestsOf(BigObject());
        ASSERT_EQ(objects.size(), 1u);
        const long long from = std::max(0LL, RangeStart(objects[0].range));
        EXPECT_GE(from, static_cast<long long>(Big().PieceOffset(c.firstPiece)));
        EXPECT_EQ(objects[0].sent, static_cast<long long>(Big().ObjectSize()) - from);
        ExpectTrueProgress(run);
    }
    WriteFile(delta, sound);
}

}  // namespace
