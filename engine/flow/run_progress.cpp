#include "flow/run_progress.h"

#include <algorithm>

#include "download/download_texts.h"
#include "flow/progress_line.h"
#include "flow/status_texts.h"

std::u16string RunProgressName(int version) {
    std::u16string name = u"version ";
    for (char c : std::to_string(version)) name += static_cast<char16_t>(c);
    return name;
}

RunProgress::RunProgress(UpdateUi& ui, std::u16string name, double waitScale, LineFormat format)
    : ui_(ui),
      waitScale_(waitScale),
      format_(format ? std::move(format) : LineFormat(ProgressLineAtSpeed)),
      name_(std::move(name)) {}

void RunProgress::Begin(std::uint64_t total) {
    std::lock_guard lock(mutex_);
    total_ = total;
    done_ = 0;
    shift_ = ProgressBarShift(total);
    hold_ = Hold::None;
    speed_.Start(Clock::now(), 0);
    // The bar keeps its place: a download that starts over after a drop announces its size
    // again.
    ui_.SetProgressRange(ProgressBarValue(total, shift_));
}

void RunProgress::Rename(std::u16string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

void RunProgress::Start(std::uint64_t done, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    hold_ = Hold::None;
    done_ = done;
    speed_.Start(now, done_);
}

void RunProgress::Bytes(std::uint64_t done, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (total_) done = std::min(done, total_);
    const bool moved = done != done_;
    done_ = done;
    ui_.SetProgressPos(ProgressBarValue(done_, shift_));
    if (hold_ == Hold::Waiting) {
        if (now < waitEnd_) {
            const double left = std::chrono::duration<double>(waitEnd_ - now).count();
            // Shown in the seconds the policy announced, as the first line of the wait was.
            const std::string text =
                status::RetryWaitText(left / waitScale_, nextTry_, maxTries_, busy_);
            if (text != line_) ui_.SetStatusText(line_ = text);
            return;
        }
        // The wait is over and the next try is under way: speed counts from here.
        hold_ = Hold::None;
        speed_.Start(now, done_);
    } else if (hold_ == Hold::Paused) {
        if (!moved) return;  // still paused: nothing came
        hold_ = Hold::None;
        speed_.Start(now, done_);
    }
    speed_.Add(now, done_);
    ShowLine();
}

void RunProgress::Bytes(std::uint64_t done, std::uint64_t total, Clock::time_point now) {
    {
        std::lock_guard lock(mutex_);
        if (total != total_) {
            total_ = total;
            shift_ = ProgressBarShift(total);
            ui_.SetProgressRange(ProgressBarValue(total, shift_));
        }
    }
    Bytes(done, now);
}

void RunProgress::Paused() {
    std::lock_guard lock(mutex_);
    hold_ = Hold::Paused;
    ui_.SetStatusText(line_ = status::kPaused);
}

void RunProgress::Resumed() {
    std::lock_guard lock(mutex_);
    hold_ = Hold::Paused;  // the line stays on the resume until bytes come
    ui_.SetStatusText(line_ = status::kResuming);
}

void RunProgress::RetryWait(double seconds, int nextTry, int maxTries, bool busy,
                            Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto end = now + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(seconds * waitScale_));
    // Several transfers may wait at once: the line shows the one that waits longest.
    if (hold_ == Hold::Waiting && end < waitEnd_) return;
    hold_ = Hold::Waiting;
    waitEnd_ = end;
    nextTry_ = nextTry;
    maxTries_ = maxTries;
    busy_ = busy;
    ui_.SetStatusText(line_ = status::RetryWaitText(seconds, nextTry, maxTries, busy));
}

void RunProgress::End() {
    std::lock_guard lock(mutex_);
    hold_ = Hold::None;
    ui_.SetProgressPos(0);
}

std::string RunProgress::Line() const {
    std::lock_guard lock(mutex_);
    return line_;
}

void RunProgress::ShowLine() {
    ui_.SetStatusText(line_ = format_(name_, done_, total_, speed_.BytesPerSecond()));
}
