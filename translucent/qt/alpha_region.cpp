#include "alpha_region.h"

#include <utility>
#include <vector>

#include "image_resources.h"

namespace {

using Run = std::pair<int, int>;  // [first, last + 1) of a row

void CollectRuns(const QRgb* line, int width, uchar threshold, std::vector<Run>& runs) {
    runs.clear();
    int x = 0;
    while (x < width) {
        while (x < width && qAlpha(line[x]) <= threshold) ++x;
        if (x == width) break;
        const int start = x;
        while (x < width && qAlpha(line[x]) > threshold) ++x;
        runs.emplace_back(start, x);
    }
}

}  // namespace

QRegion CreateRegionFromBitmap(const QImage& source, uchar threshold) {
    if (source.isNull()) return {};
    const bool direct = source.format() == QImage::Format_ARGB32 ||
                        source.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage image =
        direct ? source : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int height = image.height();

    // QRegion's own layout: bands of equal height sorted by y, each band's rectangles sorted by x
    // and never touching, and no two neighbouring bands with the same runs.
    std::vector<QRect> rects;
    std::vector<Run> band;  // the runs of the band being grown
    std::vector<Run> runs;
    int bandTop = 0;
    const auto closeBand = [&](int bandBottom) {
        for (const auto& [first, end] : band)
            rects.emplace_back(first, bandTop, end - first, bandBottom - bandTop);
    };
    for (int y = 0; y < height; ++y) {
        CollectRuns(reinterpret_cast<const QRgb*>(image.constScanLine(y)), width, threshold, runs);
        if (y == 0 || runs != band) {
            closeBand(y);
            band.swap(runs);
            bandTop = y;
        }
    }
    closeBand(height);

    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

QRegion CreateRegionFromResource(int id, const char* type) {
    return CreateRegionFromBitmap(LoadImageFromResource(id, type), 0);
}

QRegion CreateRegionFromFile(const QString& path) {
    if (!FileExists(path)) return {};
    return CreateRegionFromBitmap(LoadImageFromFile(path), 0);
}
