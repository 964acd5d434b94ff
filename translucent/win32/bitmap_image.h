#pragma once

#include <cstdint>
#include <vector>

// A decoded picture: premultiplied 32-bit BGRA (in memory B, G, R, A: each pixel a 32-bit value
// 0xAARRGGBB), rows from the top, no padding. An empty picture (0 x 0) stands for one that could
// not be found or decoded, and draws nothing.
struct BitmapImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t AlphaAt(int x, int y) const { return static_cast<std::uint8_t>(At(x, y) >> 24); }
};
