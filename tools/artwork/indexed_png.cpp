#include "indexed_png.h"

#include <array>
#include <map>
#include <vector>

namespace zorv::art {
namespace {

// Bucket key of a pixel when every channel keeps its top (8 - shift) bits.
quint32 keyOf(QRgb c, int shift) {
    const int a = qAlpha(c);
    if (a == 0) return 0;  // every clear pixel is one colour
    const int qa = a == 255 ? 255 : (a >> shift) << shift;
    return (static_cast<quint32>(qa) << 24) | ((qRed(c) >> shift) << 16) |
           ((qGreen(c) >> shift) << 8) | (qBlue(c) >> shift);
}

}  // namespace

QImage toIndexedWithAlpha(const QImage& image) {
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    // The least coarse bucketing that fits in 256 entries.
    int shift = 0;
    std::map<quint32, int> index;
    for (;; ++shift) {
        index.clear();
        for (int y = 0; y < src.height() && index.size() <= 256; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            for (int x = 0; x < src.width(); ++x) index.emplace(keyOf(line[x], shift), 0);
        }
        if (index.size() <= 256) break;
    }
    int next = 0;
    for (auto& entry : index) entry.second = next++;

    // Each palette entry is the mean of the pixels in its bucket.
    std::vector<std::array<quint64, 5>> sums(index.size(), {0, 0, 0, 0, 0});
    QImage out(src.size(), QImage::Format_Indexed8);
    for (int y = 0; y < src.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        uchar* dst = out.scanLine(y);
        for (int x = 0; x < src.width(); ++x) {
            const int i = index[keyOf(line[x], shift)];
            dst[x] = static_cast<uchar>(i);
            auto& s = sums[static_cast<size_t>(i)];
            s[0] += qAlpha(line[x]);
            s[1] += qRed(line[x]);
            s[2] += qGreen(line[x]);
            s[3] += qBlue(line[x]);
            s[4] += 1;
        }
    }
    QList<QRgb> table;
    for (const auto& s : sums) {
        const quint64 n = s[4];
        auto mean = [n](quint64 v) { return static_cast<int>((v + n / 2) / n); };
        table.append(qRgba(mean(s[1]), mean(s[2]), mean(s[3]), mean(s[0])));
    }
    out.setColorTable(table);
    return out;
}

}  // namespace zorv::art
