/*
 * Checks the text of the download line and the scaling of its progress bar, with fixed inputs and
 * no clock or network.
 */
#include "flow/progress_line.h"

#include <gtest/gtest.h>

TEST(ProgressLine, DisplayNames) {
    EXPECT_EQ(DisplayName(u"zelmara.7z"), u"zelmara...");  // 10 characters: cut
    EXPECT_EQ(DisplayName(u"patch1.7z"), u"patch1.7z");    // 9: whole
    EXPECT_EQ(DisplayName(u""), u"");
}

TEST(ProgressLine, TextAtTheStartMiddleAndEnd) {
    // Sizes are cut to whole kb before the rate is taken: 5000000 bytes is 4882kb, and 4882 / 7
    // gives 697.4. Zero elapsed time or zero size must give 0 instead of dividing.
    const struct {
        std::uint64_t done, size, elapsed;
        const char* line;
    } cases[] = {
        {512, 5000000, 0, "Downloading... zelmara... - 0%  |  0kb/4882kb  |  0.0Kb/sec"},
        {2250 * 1024, 5000 * 1024, 15,
         "Downloading... zelmara... - 45%  |  2250kb/5000kb  |  150.0Kb/sec"},
        {5000000, 5000000, 7, "Downloading... zelmara... - 100%  |  4882kb/4882kb  |  697.4Kb/sec"},
        {4096, 0, 2, "Downloading... zelmara... - 0%  |  4kb/0kb  |  2.0Kb/sec"},  // size unknown
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressLine(u"zelmara...", c.done, c.size, c.elapsed), c.line);
}

TEST(ProgressLine, BarValuesFitAnInt) {
    EXPECT_EQ(ProgressBarShift(5000000), 0);
    // 6442450944 is above the int limit. A shift of 1 still leaves 3221225472; a shift of 2 gives
    // 1610612736, which fits.
    const std::uint64_t big = 6ull << 30;  // 6 GiB
    const int shift = ProgressBarShift(big);
    EXPECT_LE(ProgressBarValue(big, shift), 2147483647);
    EXPECT_GT(ProgressBarValue(big, shift), 1 << 29);
    EXPECT_EQ(ProgressBarValue(big / 2, shift), ProgressBarValue(big, shift) / 2);
}
