/*
 * Builds noise by blending ever finer random grids over mid-grey. One generator feeds all octaves
 * in turn, so changing their order or number of draws changes the pixels.
 */
#include "texture.h"

#include <QPainter>
#include <random>

namespace zorv::art {
namespace {

// One octave: a coarse grid of random greys, smoothly scaled up.
QImage octave(QSize size, int cell, std::mt19937& rng) {
    // Two spare cells cover the half-cell crop: width 100 with cell 16 gives 8 cells, 128 pixels,
    // cropped from 8 to 108.
    const int gw = size.width() / cell + 2;
    const int gh = size.height() / cell + 2;
    QImage grid(gw, gh, QImage::Format_Grayscale8);
    for (int y = 0; y < gh; ++y) {
        uchar* line = grid.scanLine(y);
        for (int x = 0; x < gw; ++x) line[x] = static_cast<uchar>(rng() >> 24);
    }
    return grid.scaled(gw * cell, gh * cell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .copy(QRect(QPoint(cell / 2, cell / 2), size));
}

}  // namespace

QImage valueNoise(QSize size, int cell, quint32 seed) {
    std::mt19937 rng(seed);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor(128, 128, 128));
    QPainter p(&out);
    qreal weight = 0.55;
    for (int c = cell; c >= 2; c /= 2) {
        p.setOpacity(weight);
        p.drawImage(0, 0, octave(size, c, rng).convertToFormat(QImage::Format_RGB32));
        weight *= 0.6;
    }
    return out;
}

}  // namespace zorv::art
