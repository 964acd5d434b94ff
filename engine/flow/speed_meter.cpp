#include "flow/speed_meter.h"

void SpeedMeter::Start(Clock::time_point now, std::uint64_t bytes) {
    samples_.clear();
    samples_.emplace_back(now, bytes);
}

void SpeedMeter::Add(Clock::time_point now, std::uint64_t bytes) {
    if (samples_.empty() || bytes < samples_.back().second) {
        Start(now, bytes);  // no start told, or the file started over
        return;
    }
    samples_.emplace_back(now, bytes);
    // Keep one sample at or before the window's start, to measure from.
    while (samples_.size() > 2 && samples_[1].first <= now - window_) samples_.pop_front();
}

double SpeedMeter::BytesPerSecond() const {
    if (samples_.size() < 2) return 0;
    const auto& [since, from] = samples_.front();
    const auto& [at, to] = samples_.back();
    const double seconds = std::chrono::duration<double>(at - since).count();
    if (seconds <= 0) return 0;
    return static_cast<double>(to - from) / seconds;
}
