// The download's progress line and progress-bar values, as pure functions.
#pragma once

#include <cstdint>
#include <string>

// The archive's name as the line shows it: whole below 10 characters, else its first 7 and "...".
std::u16string DisplayName(const std::u16string& fileName);

// "Downloading... <name> - <pct>%  |  <done>kb/<total>kb  |  <speed>Kb/sec". `size` 0 means the
// size is unknown: the per cent reads 0. In the first second the speed reads 0.0.
std::string ProgressLine(const std::u16string& displayName, std::uint64_t done, std::uint64_t size,
                         std::uint64_t elapsedSeconds);
// The same line for a resumed download: `fetched` bytes arrived in `elapsedSeconds` (the speed),
// `done` bytes of the file are there (the per cent and the kilobytes).
std::string ProgressLine(const std::u16string& displayName, std::uint64_t done, std::uint64_t size,
                         std::uint64_t elapsedSeconds, std::uint64_t fetched);

// The same line with the speed given, in bytes a second (a SpeedMeter's reading).
std::string ProgressLineAtSpeed(const std::u16string& displayName, std::uint64_t done,
                                std::uint64_t size, double bytesPerSecond);

// Progress-bar values fit an int: sizes of 2 GiB and more are scaled down by a power of two.
int ProgressBarShift(std::uint64_t size);
inline int ProgressBarValue(std::uint64_t bytes, int shift) {
    return static_cast<int>(bytes >> shift);
}
