/*
 * Builds a QRegion from an image's alpha channel: the loaders fetch an image, VisibleBands finds
 * its rectangles, and these go to QRegion in one call.
 */
#include "alpha_region.h"

#include <vector>

#include "alpha_bands.h"
#include "image_resources.h"

QRegion CreateRegionFromBitmap(const QImage& source, uchar threshold) {
    if (source.isNull()) return {};
    const bool direct = source.format() == QImage::Format_ARGB32 ||
                        source.format() == QImage::Format_ARGB32_Premultiplied;
    // VisibleBands reads 32-bit pixels with alpha in the top byte, so other formats are converted
    // first. Both direct formats store alpha alike.
    const QImage image =
        direct ? source : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<PixelRect> bands =
        VisibleBands(reinterpret_cast<const std::uint32_t*>(image.constBits()), image.width(),
                     image.height(), image.bytesPerLine() / 4, threshold);
    std::vector<QRect> rects;
    rects.reserve(bands.size());
    for (const PixelRect& band : bands) rects.emplace_back(band.x, band.y, band.width, band.height);
    QRegion region;
    // setRects requires rectangles sorted in bands and not overlapping, so the order from
    // VisibleBands must be kept.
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
