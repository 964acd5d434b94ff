#pragma once

// Control identifiers and picture ids of the demo.
namespace demo {

inline constexpr int kSkin = 1;
inline constexpr int kPlayImages[5] = {10, 11, 12, 13, 0};
inline constexpr int kCloseImages[5] = {20, 20, 21, 22, 0};
inline constexpr int kTrack = 30, kFill = 31;

inline constexpr int kIdProgress = 1000;
inline constexpr int kIdPlay = 1002;
inline constexpr int kIdClose = 1003;
inline constexpr int kIdStatus = 1008;
inline constexpr int kIdStep = 1100;

}  // namespace demo
