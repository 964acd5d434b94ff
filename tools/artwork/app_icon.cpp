/*
 * Paints a square icon of any requested size from the centre outwards in fixed 256-unit
 * coordinates, letting the painter's scale fit it to the pixels. The layers go down from back to
 * front: rays, gold ring, dark band, shaded disc, then the letter over its shadow. Sizes up to 48
 * pixels use a second set of proportions.
 */
#include "app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <cmath>

#include "emblem.h"
#include "metal.h"
#include "palette.h"

namespace zorv::art {

using namespace colours;

namespace {

QPainterPath disc(qreal r) {
    QPainterPath p;
    p.addEllipse(QPointF(0, 0), r, r);
    return p;
}

// Angles here are in radians and odd rays are the long ones. Uniting the triangles lets the whole
// burst be filled as one shape.
QPainterPath sunburst(qreal base, qreal shortR, qreal longR, int rays) {
    QPainterPath all;
    for (int i = 0; i < rays; ++i) {
        const qreal a = i * 2 * M_PI / rays;
        const qreal half = (i % 2 ? 0.16 : 0.13);
        const qreal tip = i % 2 ? longR : shortR;
        QPainterPath ray;
        ray.moveTo(base * std::cos(a - half), base * std::sin(a - half));
        ray.lineTo(tip * std::cos(a), tip * std::sin(a));
        ray.lineTo(base * std::cos(a + half), base * std::sin(a + half));
        ray.closeSubpath();
        all = all.united(ray);
    }
    return all;
}

}  // namespace

QImage drawAppIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 256-unit square centred on the origin.
    p.translate(size / 2.0, size / 2.0);
    p.scale(size / 256.0, size / 256.0);

    // Without rays the ring can grow from 100 to 124 of the 128 units available. Lines are thicker
    // because they shrink too: at size 48 a 5-unit pen is about 0.94 pixel wide.
    const bool small = size <= 48;
    const qreal ringOuter = small ? 124 : 100;
    const qreal ringInner = small ? 100 : 84;
    if (!small) fillGold(p, sunburst(90, 114, 126, 16), 2.0);
    fillGold(p, disc(ringOuter), small ? 4.0 : 2.0);
    p.fillPath(disc(ringOuter - (small ? 8 : 5)).subtracted(disc(ringInner + 2)),
               QColor(20, 26, 44));
    QRadialGradient deep(QPointF(0, -8), ringInner);
    deep.setColorAt(0.0, QColor(34, 132, 152));
    deep.setColorAt(0.5, QColor(14, 52, 80));
    deep.setColorAt(1.0, QColor(6, 12, 26));
    p.setPen(QPen(kGoldDeep, small ? 5.0 : 3.0));
    p.setBrush(deep);
    p.drawPath(disc(ringInner));

    QTransform zScale;
    zScale.scale(small ? 0.78 : 0.56, small ? 0.74 : 0.53);
    const QPainterPath z = zScale.map(monogram());
    // This offset outline has to come before the gold letter, which then leaves only its outer
    // part showing as a shadow.
    p.setPen(QPen(QColor(0, 0, 0, 140), small ? 10 : 6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(z.translated(2, 3));
    fillGold(p, z, small ? 3.0 : 2.0);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace zorv::art
