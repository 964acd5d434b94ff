// The run's progress as the status line and the bar show it: one line under one name, a wait or
// a pause holding the line, the speed over the time spent downloading; and the failed run's
// sentence.
#include "flow/run_progress.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "download/download_texts.h"
#include "files/file_move.h"
#include "flow/failure_text.h"
#include "flow/progress_line.h"
#include "flow/status_texts.h"
#include "recording_ui.h"

namespace {
using Clock = RunProgress::Clock;
Clock::time_point At(double seconds) {
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1000 + seconds)));
}
const std::u16string kName = RunProgressName(12);
}  // namespace

TEST(RunProgress, OneLineUnderOneNameOverTheBytesLeft) {
    RecordingUi ui;
    RunProgress progress(ui, kName);
    EXPECT_EQ(kName, u"version 12");  // whole: a version is no file name to cut
    progress.Begin(4 << 20);
    EXPECT_EQ(ui.ranges.back(), 4 << 20);
    progress.Start(0, At(0));
    for (int i = 1; i <= 8; ++i) progress.Bytes(i * (256 << 10), At(i));
    EXPECT_EQ(ui.LastStatus(), "Downloading... version 12 - 50%  |  2048kb/4096kb  |  256.0Kb/sec");
    EXPECT_EQ(ui.positions.back(), 2 << 20);
    // More than the total (a file that grew on the server) never shows past 100%.
    progress.Bytes(5 << 20, At(9));
    EXPECT_EQ(ui.positions.back(), 4 << 20);
    EXPECT_NE(ui.LastStatus().find(" - 100%  |  4096kb/4096kb"), std::string::npos)
        << ui.LastStatus();
    progress.End();
    EXPECT_EQ(ui.positions.back(), 0);
}

TEST(RunProgress, TheCountdownHoldsTheLineUntilTheNextTryBegins) {
    RecordingUi ui;
    RunProgress progress(ui, kName, 0.5);  // waits take half the announced time
    progress.Begin(1 << 20);
    progress.Start(0, At(0));
    progress.Bytes(100 << 10, At(1));
    progress.RetryWait(16, 6, 8, false, At(1));
    EXPECT_EQ(ui.LastStatus(), status::RetryWaitText(16, 6, 8, false));
    // Ticks and other transfers' bytes during the 8 s wait: the bar moves, the line counts down.
    progress.Bytes(100 << 10, At(1.05));
    EXPECT_EQ(ui.LastStatus(), status::RetryWaitText(16, 6, 8, false));
    progress.Bytes(200 << 10, At(5));
    EXPECT_EQ(ui.positions.back(), 200 << 10);
    EXPECT_EQ(ui.LastStatus(), status::RetryWaitText(8, 6, 8, false));
    // A shorter wait of another transfer does not shorten the one shown.
    progress.RetryWait(1, 2, 8, true, At(5));
    EXPECT_EQ(ui.LastStatus(), status::RetryWaitText(8, 6, 8, false));
    // The wait is over: the progress line comes back, its speed counted from the new try.
    progress.Bytes(300 << 10, At(9.5));
    progress.Bytes(500 << 10, At(10.5));
    EXPECT_EQ(ui.LastStatus().rfind("Downloading... version 12 - 48%", 0), 0u) << ui.LastStatus();
    EXPECT_NE(ui.LastStatus().find("|  200.0Kb/sec"), std::string::npos) << ui.LastStatus();
}

TEST(RunProgress, ThePausedTimeIsNoDownloadingTime) {
    RecordingUi ui;
    RunProgress progress(ui, kName);
    progress.Begin(100 << 20);
    progress.Start(0, At(0));
    for (int i = 1; i <= 3; ++i) progress.Bytes(i * (200 << 10), At(i));
    progress.Paused();
    EXPECT_EQ(ui.LastStatus(), status::kPaused);
    progress.Bytes(600 << 10, At(30));  // a tick while paused: nothing came
    EXPECT_EQ(ui.LastStatus(), status::kPaused);
    // A minute later the download goes on at 200 KB a second.
    progress.Resumed();
    EXPECT_EQ(ui.LastStatus(), status::kResuming);
    for (int i = 1; i <= 3; ++i) progress.Bytes((600 << 10) + i * (200 << 10), At(63 + i));
    EXPECT_NE(ui.LastStatus().find("|  200.0Kb/sec"), std::string::npos) << ui.LastStatus();
}

TEST(FailureText, ThePlayersWordsForWhatHappened) {
    const std::string full = std::string("data/a.pak: ") + std::strerror(ENOSPC);
    const std::string held = std::string("client.exe: ") + std::strerror(ETXTBSY);
    const std::string busy = std::string("client.exe: ") + std::strerror(EBUSY);
    const std::string denied = std::string("data/a.pak: ") + std::strerror(EACCES);
    const struct {
        FailureText text;
        const char* sentence;
    } cases[] = {
        {NetworkFailure("Failed to connect to 127.0.0.1 port 1: Couldn't connect to server", false),
         status::kServerUnreachable},
        {NetworkFailure("Failed to connect to 127.0.0.1 port 1: Couldn't connect to server", true),
         status::kConnectionLost},
        {NetworkFailure("transfer closed with 1000 bytes remaining to read", true),
         status::kConnectionLost},
        {NetworkFailure("The requested URL returned error: 503", true), status::kServerFailed},
        {FileFailure(full, status::kFileWriteFailed), status::kDiskFull},
        {FileFailure(full, status::kExtractFailed), status::kDiskFull},
        {FileFailure(held, status::kExtractFailed), status::kFileHeld},
        {FileFailure(busy, status::kFileWriteFailed), status::kFileHeld},
        {FileFailure(std::string("data/keep.txt: ") + status::kFileInUse, status::kExtractFailed),
         status::kFileHeld},
        {FileFailure(denied, status::kFileWriteFailed), status::kFileWriteFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.detail);
        EXPECT_EQ(c.text.sentence, c.sentence);
        EXPECT_NE(c.text.detail, "");
    }
}
