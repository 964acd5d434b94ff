// The download speed the progress line shows: the bytes of the last few seconds over those
// seconds, so that it reads smoothly under a speed limit and is never zero while bytes arrive.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>

class SpeedMeter {
public:
    using Clock = std::chrono::steady_clock;

    explicit SpeedMeter(Clock::duration window = std::chrono::seconds(5)) : window_(window) {}

    // A transfer starts (or starts again, after a pause or a drop) at `now` with the file at
    // `bytes`: what came before does not count.
    void Start(Clock::time_point now, std::uint64_t bytes);
    // The file has `bytes` at `now`.
    void Add(Clock::time_point now, std::uint64_t bytes);
    // Bytes a second over the window up to the last Add; 0 before any byte has come.
    double BytesPerSecond() const;

private:
    Clock::duration window_;
    std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
};
