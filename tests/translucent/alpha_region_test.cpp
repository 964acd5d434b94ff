/*
 * Checks that the region built from an image's alpha holds exactly the pixels whose alpha lies
 * strictly above a threshold. Random images go through both the fast function and a slow per-pixel
 * reference, and SamePixels compares the two regions. Fixed cases add a fully transparent image, a
 * null one, one without an alpha channel, and the skin resource, whose faint edge pixels must
 * survive threshold 0.
 */
#include "alpha_region.h"

#include <gtest/gtest.h>

#include <random>

#include "image_resources.h"
#include "test_scene.h"

namespace {

// One rectangle per kept pixel, united one by one: slow, obviously right.
QRegion ReferenceRegion(const QImage& image, uchar threshold) {
    QRegion region;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > threshold) region += QRect(x, y, 1, 1);
    return region;
}

// Random alpha with runs, repeated rows (which merge into bands) and every edge case of a row.
QImage RandomImage(std::mt19937& random, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    // The values sit on both sides of the thresholds 0, 127 and 254 used below, so an off-by-one
    // shows: at threshold 127, alpha 127 is out and 128 is in. 0 and 255 are listed twice to be
    // drawn twice as often.
    const uchar levels[] = {0, 0, 1, 127, 128, 254, 255, 255};
    for (int y = 0; y < size.height(); ++y) {
        // Row 0 has no row above it to copy, hence the y > 0 test.
        if (y > 0 && random() % 2 == 0) {
            std::copy_n(image.constScanLine(y - 1), image.bytesPerLine(), image.scanLine(y));
            continue;
        }
        uchar alpha = 0;
        for (int x = 0; x < size.width(); ++x) {
            // Alpha is redrawn on about one pixel in three and otherwise carried over, which makes
            // the horizontal runs.
            if (random() % 3 == 0) alpha = levels[random() % std::size(levels)];
            image.setPixel(x, y, qRgba(90, 40, 200, alpha));
        }
    }
    return image;
}

TEST(CreateRegionFromBitmap, EqualsThePixelByPixelRegion) {
    // The fixed seed gives the same images on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const QSize sizes[] = {{1, 1}, {1, 9}, {13, 1}, {23, 17}, {40, 31}};
    for (const QSize size : sizes) {
        for (int round = 0; round < 4; ++round) {
            const QImage image = RandomImage(random, size);
            for (const uchar threshold : {uchar(0), uchar(127), uchar(254)}) {
                SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " round "
                                                << round << " threshold " << int(threshold));
                // The XOR inside SamePixels runs QRegion's own algorithms on the fast region, so a
                // malformed band layout shows up here as well as wrong pixels.
                EXPECT_PRED_FORMAT2(SamePixels, CreateRegionFromBitmap(image, threshold),
                                    ReferenceRegion(image, threshold));
            }
        }
    }
    QImage clear(5, 4, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    EXPECT_TRUE(CreateRegionFromBitmap(clear, 0).isEmpty());
    EXPECT_TRUE(CreateRegionFromBitmap(QImage(), 0).isEmpty());
}

TEST(CreateRegionFromBitmap, KeepsSoftEdgesThatAHalfwayCutWouldDrop) {
    const QImage skin = LoadImageFromResource(img::kSkin, "PNG");
    const QRegion visible = CreateRegionFromBitmap(skin, 0);
    EXPECT_TRUE(visible.contains(QPoint(0, 15)));   // alpha 1
    EXPECT_TRUE(visible.contains(QPoint(39, 15)));  // alpha 127
    EXPECT_FALSE(visible.contains(QPoint(0, 0)));
    EXPECT_FALSE(visible.contains(QPoint(38, 29)));
    EXPECT_PRED_FORMAT2(SamePixels, visible, CreateRegionFromResource(img::kSkin, "PNG"));
    // The comparison is strict: alpha 1 is not above threshold 1, so the pixel goes.
    EXPECT_FALSE(CreateRegionFromBitmap(skin, 1).contains(QPoint(0, 15)));
    EXPECT_TRUE(CreateRegionFromResource(img::kMissing, "PNG").isEmpty());
}

TEST(CreateRegionFromBitmap, ImagesWithoutAlphaAreWhollyVisible) {
    QImage opaque(6, 3, QImage::Format_RGB32);
    opaque.fill(Qt::black);
    EXPECT_PRED_FORMAT2(SamePixels, CreateRegionFromBitmap(opaque, 0), QRegion(0, 0, 6, 3));
}

}  // namespace
