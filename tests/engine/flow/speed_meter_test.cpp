// The progress line's speed: the bytes of the last seconds, never a zero while bytes come.
#include "flow/speed_meter.h"

#include <gtest/gtest.h>

#include "flow/progress_line.h"

namespace {
using Clock = SpeedMeter::Clock;
Clock::time_point At(double seconds) {
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1000 + seconds)));
}
}  // namespace

TEST(SpeedMeter, TheLastSecondsAndNeverAZeroWhileBytesCome) {
    SpeedMeter meter(std::chrono::seconds(5));
    EXPECT_EQ(meter.BytesPerSecond(), 0);
    meter.Start(At(0), 0);
    EXPECT_EQ(meter.BytesPerSecond(), 0);
    meter.Add(At(0.05), 51200);  // the first 50 ms: 1000 KB/s, not 0 (no whole second yet)
    EXPECT_DOUBLE_EQ(meter.BytesPerSecond(), 1024000);
    // Steady 100 KB a second for 20 seconds, in bursts every quarter of a second.
    std::uint64_t bytes = 51200;
    for (int i = 1; i <= 80; ++i) {
        bytes += 25600;
        meter.Add(At(0.05 + i * 0.25), bytes);
        if (i > 20) {
            EXPECT_NEAR(meter.BytesPerSecond(), 102400, 1) << i;
        }
    }
    // The end of the download, a moment after the last bytes: the same rate, not a zero.
    meter.Add(At(20.2), bytes);
    EXPECT_NEAR(meter.BytesPerSecond(), 102400, 3500);
    // A resumed transfer counts from its own start.
    meter.Start(At(30), bytes);
    meter.Add(At(30.5), bytes + 10240);
    EXPECT_DOUBLE_EQ(meter.BytesPerSecond(), 20480);
    // The file started over from zero.
    meter.Add(At(31), 0);
    meter.Add(At(32), 4096);
    EXPECT_DOUBLE_EQ(meter.BytesPerSecond(), 4096);
}

TEST(SpeedMeter, TheLineShowsTheMetersReading) {
    EXPECT_EQ(ProgressLineAtSpeed(u"zelmara...", 2250 * 1024, 5000 * 1024, 150 * 1024),
              "Downloading... zelmara... - 45%  |  2250kb/5000kb  |  150.0Kb/sec");
    EXPECT_EQ(ProgressLineAtSpeed(u"patch1.7z", 512, 0, 102.4),
              "Downloading... patch1.7z - 0%  |  0kb/0kb  |  0.1Kb/sec");
}
