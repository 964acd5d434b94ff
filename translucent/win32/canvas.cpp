/*
 * Composes premultiplied pictures into a canvas in memory. DrawImage and DrawImagePart clip to the
 * canvas and pick source pixels; each pixel then goes through BlendPixel, which does no bounds
 * check of its own, to Over, which does the arithmetic.
 */
#include "canvas.h"

#include <algorithm>

namespace {

// Each channel, alpha included, becomes s + d * (255 - alpha) / 255, rounded to nearest.
// 0x80800000 over opaque white keeps 127 of each channel and gives 0xFFFF7F7F.
std::uint32_t Over(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t alpha = src >> 24;
    if (alpha == 255) return src;
    // A pixel with alpha 0 but some colour is not skipped: its colour is added to the canvas, and
    // the min below stops the sum at 255.
    if (alpha == 0 && src == 0) return dst;
    const std::uint32_t keep = 255 - alpha;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = (src >> shift) & 0xFF;
        const std::uint32_t d = (dst >> shift) & 0xFF;
        const std::uint32_t v = std::min<std::uint32_t>(255, s + (d * keep + 127) / 255);
        out |= v << shift;
    }
    return out;
}

}  // namespace

void BlendPixel(Canvas& canvas, int x, int y, std::uint32_t pixel) {
    std::uint32_t& dst = canvas.pixels[static_cast<std::size_t>(y) * canvas.width + x];
    dst = Over(pixel, dst);
}

void DrawImage(Canvas& canvas, const BitmapImage& image, const RECT& dest) {
    const int width = dest.right - dest.left;
    const int height = dest.bottom - dest.top;
    if (image.IsEmpty() || width <= 0 || height <= 0) return;
    const int x0 = std::max<int>(0, dest.left), x1 = std::min<int>(canvas.width, dest.right);
    const int y0 = std::max<int>(0, dest.top), y1 = std::min<int>(canvas.height, dest.bottom);
    for (int y = y0; y < y1; ++y) {
        // Measured from the unclipped dest, so a part cut off at the edge does not shift the rest.
        // Two source rows over four target rows are picked as 0, 0, 1, 1; the product is 64-bit so
        // that it cannot overflow.
        const int sy =
            static_cast<int>(static_cast<long long>(y - dest.top) * image.height / height);
        for (int x = x0; x < x1; ++x) {
            const int sx =
                static_cast<int>(static_cast<long long>(x - dest.left) * image.width / width);
            BlendPixel(canvas, x, y, image.At(sx, sy));
        }
    }
}

void DrawImagePart(Canvas& canvas, const BitmapImage& image, int x, int y, int width, int height) {
    width = std::min(width, image.width);
    height = std::min(height, image.height);
    for (int sy = 0; sy < height; ++sy) {
        const int ty = y + sy;
        if (ty < 0 || ty >= canvas.height) continue;
        for (int sx = 0; sx < width; ++sx) {
            const int tx = x + sx;
            if (tx >= 0 && tx < canvas.width) BlendPixel(canvas, tx, ty, image.At(sx, sy));
        }
    }
}
