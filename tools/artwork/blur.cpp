/*
 * Blurs images by averaging runs of pixels, first along rows and then along columns, three times
 * over. Shadow and glow layers are made by filling a path on a transparent canvas and sending that
 * through the same blur.
 */
#include "blur.h"

#include <QPainter>
#include <algorithm>
#include <vector>

namespace zorv::art {
namespace {

// One box pass along a line of `count` pixels spaced `stride` words apart.
void boxLine(quint32* line, int count, int stride, int radius, std::vector<quint32>& scratch) {
    // The line is overwritten as it is averaged, so the sums must read from this copy of the old
    // pixels.
    scratch.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) scratch[static_cast<size_t>(i)] = line[i * stride];
    const int window = 2 * radius + 1;
    quint32 sum[4] = {0, 0, 0, 0};
    // Positions past either end repeat the end pixel, so the divisor stays the same at the
    // borders.
    auto pixel = [&](int i) { return scratch[static_cast<size_t>(std::clamp(i, 0, count - 1))]; };
    auto add = [&](quint32 p, int sign) {
        for (int c = 0; c < 4; ++c) {
            const quint32 v = (p >> (8 * c)) & 0xFF;
            sum[c] = sign > 0 ? sum[c] + v : sum[c] - v;
        }
    };
    // With radius 1, the values 0, 30, 0 sum to 30 in the middle, and (30 + 1) / 3 gives 10.
    // Sliding the window costs one addition and one subtraction, whatever the radius.
    for (int i = -radius; i <= radius; ++i) add(pixel(i), +1);
    for (int i = 0; i < count; ++i) {
        quint32 out = 0;
        for (int c = 0; c < 4; ++c) out |= ((sum[c] + window / 2) / window) << (8 * c);
        line[i * stride] = out;
        add(pixel(i + radius + 1), +1);
        add(pixel(i - radius), -1);
    }
}

}  // namespace

void blurImage(QImage& image, int radius) {
    if (radius <= 0) return;
    // Premultiplied colour keeps transparent pixels from tinting their neighbours. The conversion
    // must precede bits(), since it can replace the pixel buffer.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    auto* bits = reinterpret_cast<quint32*>(image.bits());
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    std::vector<quint32> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) boxLine(bits + y * stride, w, 1, radius, scratch);
        for (int x = 0; x < w; ++x) boxLine(bits + x, h, stride, radius, scratch);
    }
}

QImage softShape(QSize canvas, const QPainterPath& shape, QColor colour, int radius,
                 QPointF offset) {
    QImage layer(canvas, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(offset);
        p.fillPath(shape, colour);
    }
    blurImage(layer, radius);
    return layer;
}

}  // namespace zorv::art
