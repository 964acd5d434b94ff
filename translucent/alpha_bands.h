#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixel_geometry.h"

// The pixels of a 32-bit picture whose alpha (the top byte of each pixel, as in Qt's ARGB32 and
// Windows' BGRA alike) is above the threshold, as rectangles in the layout regions of both window
// systems take ready-made: bands of equal height sorted by y, each band's rectangles sorted by x
// and never touching, and no two neighbouring bands with the same runs. With threshold 0 this is
// every pixel with alpha >= 1, soft edges included. stride is the distance between rows, in
// pixels.
std::vector<PixelRect> VisibleBands(const std::uint32_t* pixels, int width, int height,
                                    std::ptrdiff_t stride, std::uint8_t threshold);
