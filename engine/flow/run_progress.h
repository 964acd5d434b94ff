// What the status line and the progress bar show while a run fetches: one progress line for the
// run under one name, the bar over the bytes the run has to fetch, and the speed over the time
// spent downloading. A pause or a wait before the next try holds the line (the bar keeps moving
// with what other transfers bring) until the transfers go on. Any thread; a download, a repair
// or a verify may feed it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "flow/speed_meter.h"
#include "flow/update_ui.h"

// The name the line shows for a run that brings the folder to `version`: "version 2".
std::u16string RunProgressName(int version);

class RunProgress {
public:
    using Clock = std::chrono::steady_clock;

    // The line for `done` of `total` bytes at a speed (bytes a second); by default the download's
    // progress line. A check of the files (a verify) gives its own.
    using LineFormat = std::function<std::string(const std::u16string& name, std::uint64_t done,
                                                 std::uint64_t total, double bytesPerSecond)>;

    // `name` as the line shows it; `waitScale` multiplies every announced wait, as the
    // downloads' retry policy does.
    RunProgress(UpdateUi& ui, std::u16string name, double waitScale = 1.0, LineFormat format = {});

    // The run has `total` bytes to fetch; nothing has come yet.
    void Begin(std::uint64_t total);
    // The name changes (the next archive of a run of archives).
    void Rename(std::u16string name);
    // A transfer starts, or starts again, at `done`: a wait or a pause is over, and the speed is
    // measured from here.
    void Start(std::uint64_t done, Clock::time_point now = Clock::now());
    // `done` bytes of the total have come.
    void Bytes(std::uint64_t done, Clock::time_point now = Clock::now());
    // The same, with the total as it stands now (a file that takes more than planned).
    void Bytes(std::uint64_t done, std::uint64_t total, Clock::time_point now = Clock::now());
    // The player paused: the line says so until a transfer starts again (or Resumed).
    void Paused();
    void Resumed();
    // A try failed and the next begins in `seconds`: the countdown stays on the line until then,
    // counting down as bytes or ticks come.
    void RetryWait(double seconds, int nextTry, int maxTries, bool busy,
                   Clock::time_point now = Clock::now());
    // The run has ended (whichever way): the bar goes back to 0.
    void End();

    // The line as it stands (for tests and for a face that redraws on its own).
    std::string Line() const;

private:
    enum class Hold { None, Paused, Waiting };
    void ShowLine();  // caller holds mutex_

    UpdateUi& ui_;
    double waitScale_;
    LineFormat format_;
    mutable std::mutex mutex_;
    std::u16string name_;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    int shift_ = 0;
    SpeedMeter speed_;
    Hold hold_ = Hold::None;
    Clock::time_point waitEnd_{};
    int nextTry_ = 0, maxTries_ = 0;
    bool busy_ = false;
    std::string line_;
};
