// The shared speed limit: the token bucket's arithmetic on a clock of our own, curl's rate
// units, and two transfers at once keeping together under one limit.
#include "download/rate_limit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "download/http_transfer.h"
#include "temp_dir.h"
#include "test_server.h"

namespace {
using Clock = TokenBucket::Clock;
using std::chrono::milliseconds;

Clock::time_point At(int ms) {
    return Clock::time_point(milliseconds(1000000 + ms));
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}
}  // namespace

TEST(TokenBucket, DebtIsPaidAtTheRate) {
    TokenBucket bucket;
    EXPECT_EQ(bucket.Wait(At(0)), Clock::duration::zero());  // no limit
    bucket.Take(10 << 20, At(0));
    EXPECT_EQ(bucket.Wait(At(0)), Clock::duration::zero());

    bucket.SetRate(100000, At(0));  // starts empty: no burst of what came before
    EXPECT_EQ(bucket.Wait(At(0)), Clock::duration::zero());
    bucket.Take(50000, At(0));  // half a second ahead
    EXPECT_NEAR(Ms(bucket.Wait(At(0))), 500, 0.01);
    EXPECT_NEAR(Ms(bucket.Wait(At(400))), 100, 0.01);
    EXPECT_EQ(bucket.Wait(At(500)), Clock::duration::zero());
    // A quiet while fills the bucket only up to its capacity.
    EXPECT_EQ(bucket.Capacity(), 16u << 10);  // the least, above an eighth of a second
    bucket.Take(16 << 10, At(60500));
    EXPECT_EQ(bucket.Wait(At(60500)), Clock::duration::zero());
    bucket.Take(10000, At(60500));
    EXPECT_NEAR(Ms(bucket.Wait(At(60500))), 100, 0.01);
}

TEST(TokenBucket, ARateChangeKeepsTheDebtAndLiftingItEndsIt) {
    TokenBucket bucket;
    bucket.SetRate(1000, At(0));
    bucket.Take(2000, At(0));        // two seconds ahead at 1000 B/s
    bucket.SetRate(4000, At(1000));  // one second paid; the other 1000 bytes at the new rate
    EXPECT_NEAR(Ms(bucket.Wait(At(1000))), 250, 0.01);
    bucket.SetRate(0, At(1000));
    EXPECT_EQ(bucket.Wait(At(1000)), Clock::duration::zero());
}

TEST(TokenBucket, OverALongStretchTheTotalIsTheRate) {
    // Readers that take 64 KiB whenever the bucket lets them, checking every millisecond.
    TokenBucket bucket;
    bucket.SetRate(1 << 20, At(0));
    std::uint64_t taken = 0;
    for (int ms = 0; ms < 20000; ++ms) {
        for (int reader = 0; reader < 3; ++reader) {
            if (bucket.Wait(At(ms)) == Clock::duration::zero()) {
                bucket.Take(64 << 10, At(ms));
                taken += 64 << 10;
            }
        }
    }
    const double rate = taken / 20.0;
    EXPECT_NEAR(rate / (1 << 20), 1.0, 0.01);
}

TEST(RateText, CurlsUnits) {
    const struct {
        const char* text;
        std::optional<std::uint64_t> bytes;
    } cases[] = {
        {"0", 0},
        {"1000", 1000},
        {"500K", 500 << 10},
        {"500k", 500 << 10},
        {"4M", 4 << 20},
        {"4m", 4 << 20},
        {"1G", 1ull << 30},
        {"2048B", 2048},
        {"1.5M", 3 << 19},
        {"", std::nullopt},
        {"K", std::nullopt},
        {"-1", std::nullopt},
        {"4MB", std::nullopt},
        {"4 M", std::nullopt},
        {"1.M", std::nullopt},
        {"1e6", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseRate(c.text), c.bytes) << c.text;
}

TEST(SharedLimit, TwoTransfersAtOnceStayTogetherUnderIt) {
    // An upper bound only (a slow machine fetches less, never more): the figure itself is
    // measured by bench/run_benchmarks.py limit.
    TempDir site;
    WriteFile(site / "big.bin", RandomBytes(8 << 20, 3));
    TestServer server(site.path());
    constexpr std::uint64_t kRate = 512 << 10;
    SetDownloadRateLimit(kRate);
    std::atomic<int> cancel{0};
    std::atomic<std::uint64_t> each[2] = {0, 0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            TransferSetup setup;
            setup.url = server.url("/big.bin");
            setup.rangeFrom = t * (4 << 20);  // a whole-file read and a ranged read
            setup.flags.cancel = &cancel;
            TransferCallbacks callbacks;
            callbacks.onBody = [&](const char*, std::size_t size) {
                each[t] += size;
                return true;
            };
            RunTransfer(setup, callbacks);
        });
    }
    std::this_thread::sleep_for(milliseconds(2000));
    const std::uint64_t total = each[0] + each[1];
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    cancel = 1;
    for (auto& thread : threads) thread.join();
    SetDownloadRateLimit(0);
    EXPECT_GT(each[0].load(), 0u);
    EXPECT_GT(each[1].load(), 0u);
    // The rate over the time, plus a bucket and a read of each transfer.
    EXPECT_LE(total, kRate * seconds + (64 << 10) + 2 * (64 << 10)) << total;
}
