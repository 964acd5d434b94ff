/*
 * Paints the window skin on one transparent canvas and measures how much of an image is fully
 * transparent. The layers go from back to front, so their order decides what covers what. Frame
 * and emblem outlines are united before the shadow is made, so they cast one shadow, not two
 * overlapping ones.
 */
#include "skin.h"

#include <QPainter>

#include "blur.h"
#include "emblem.h"
#include "frame.h"
#include "layout.h"
#include "wells.h"

namespace zorv::art {

QImage drawSkin() {
    QImage skin(kSkinSize, QImage::Format_ARGB32_Premultiplied);
    skin.fill(Qt::transparent);
    QPainter p(&skin);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // A soft drop shadow under the whole silhouette gives the window its
    // feathered edge.
    const QPainterPath silhouette = frameOutline().united(emblemOutline());
    p.drawImage(0, 0, softShape(kSkinSize, silhouette, QColor(0, 0, 0, 190), 3, QPointF(0, 4)));

    paintFrame(p);
    paintWells(p);
    paintButtonSeats(p);
    paintEmblem(p);
    p.end();
    return skin.convertToFormat(QImage::Format_ARGB32);
}

double transparentFraction(const QImage& image) {
    // ARGB32 makes each pixel one QRgb, whatever format came in, which the cast below depends on.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    qint64 clear = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) clear += qAlpha(line[x]) == 0 ? 1 : 0;
    }
    return static_cast<double>(clear) / (static_cast<double>(argb.width()) * argb.height());
}

}  // namespace zorv::art
