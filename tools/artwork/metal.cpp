/*
 * Gives trim its metallic look by layering strokes and gradient fills, and builds ornament
 * outlines. goldGradient supplies the bands for strokeGold and fillGold, and drawGem uses fillGold
 * for its bezel. These painting functions restore the painter's state when done and leave render
 * hints such as antialiasing to the caller. scroll and sparkle paint nothing: they return closed
 * paths for the caller to fill.
 */
#include "metal.h"

#include <QList>
#include <QRadialGradient>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "palette.h"

namespace zorv::art {

using namespace colours;

// The stops run from light to dark, back to light and dark again, which reads as a reflection and
// not as plain shading. Outside the two points the end colours simply continue.
QLinearGradient goldGradient(QPointF from, QPointF to) {
    QLinearGradient g(from, to);
    g.setColorAt(0.00, kGoldHighlight);
    g.setColorAt(0.18, kGoldBright);
    g.setColorAt(0.42, kGold);
    g.setColorAt(0.55, kGoldDeep);
    g.setColorAt(0.70, kGold);
    g.setColorAt(0.88, kGoldBright);
    g.setColorAt(1.00, kGoldDeep);
    return g;
}

// The three passes must keep this order, since each narrower stroke leaves part of the one below
// visible. Taking bounds from the caller lets separate paths share one run of bands.
void strokeGold(QPainter& p, const QPainterPath& path, qreal width, const QRectF& bounds) {
    p.save();
    p.setBrush(Qt::NoBrush);
    // The extra 2.4 leaves 1.2 px of shadow showing on each side of the metal.
    QPen outline(kGoldShadow, width + 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(outline);
    p.drawPath(path);
    QPen metal(QBrush(goldGradient(bounds.topLeft(), bounds.bottomLeft())), width, Qt::SolidLine,
               Qt::RoundCap, Qt::RoundJoin);
    p.setPen(metal);
    p.drawPath(path);
    QColor shine = kGoldHighlight;
    shine.setAlpha(120);
    QPen highlight(shine, std::max<qreal>(0.8, width * 0.28), Qt::SolidLine, Qt::RoundCap,
                   Qt::RoundJoin);
    p.setPen(highlight);
    // Moves the highlight up and to the left, by 1.8 and 2.2 px for a width of 10, as if lit from
    // there. The restore below undoes the shift.
    p.translate(-width * 0.18, -width * 0.22);
    p.drawPath(path);
    p.restore();
}

// The pen is centred on the path's edge, so half of the outline's width falls outside the shape.
void fillGold(QPainter& p, const QPainterPath& path, qreal outline) {
    const QRectF b = path.boundingRect();
    p.save();
    p.setPen(QPen(kGoldShadow, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(goldGradient(b.topLeft(), b.bottomLeft()));
    p.drawPath(path);
    p.restore();
}

void drawGem(QPainter& p, QPointF centre, qreal r, QColor base) {
    p.save();
    p.setPen(Qt::NoPen);
    // Bezel.
    QPainterPath bezel;
    // A stone of radius 10 gets a bezel of radius 14.8, leaving a 4.8 px ring once the stone is
    // painted over it.
    bezel.addEllipse(centre, r + r * 0.38 + 1.0, r + r * 0.38 + 1.0);
    fillGold(p, bezel, 1.0);
    // Stone.
    QRadialGradient stone(centre + QPointF(-r * 0.3, -r * 0.35), r * 1.35);
    // The gradient's centre lies about 0.46 r up and left of the stone's, so the lower right edge
    // is about 1.46 r away. That is past the 1.35 r gradient radius, and the edge there takes the
    // darkest colour.
    stone.setColorAt(0.0, base.lighter(190));
    stone.setColorAt(0.35, base);
    stone.setColorAt(1.0, base.darker(330));
    p.setPen(QPen(base.darker(400), 0.9));
    p.setBrush(stone);
    p.drawEllipse(centre, r, r);
    // Inner light at the bottom, specular spot at the top.
    QColor inner = base.lighter(160);
    inner.setAlpha(110);
    p.setPen(Qt::NoPen);
    p.setBrush(inner);
    p.drawEllipse(QRectF(centre.x() - r * 0.55, centre.y() + r * 0.15, r * 1.1, r * 0.6));
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawEllipse(QRectF(centre.x() - r * 0.55, centre.y() - r * 0.62, r * 0.55, r * 0.38));
    p.restore();
}

QPainterPath scroll(QPointF start, qreal angleDeg, qreal tail, qreal radius, qreal width,
                    bool mirrored) {
    // A logarithmic spiral around the origin, r = radius * e^(-k theta),
    // entered by a stem that bends the other way first (an S), joining the
    // spiral along its tangent.
    const qreal turns = 1.3;
    const qreal thetaEnd = turns * 2 * M_PI;
    // Chosen so that the spiral ends at 0.16 of its starting radius: a radius of 50 shrinks to 8
    // after the 1.3 turns.
    const qreal k = std::log(1 / 0.16) / thetaEnd;
    const QPointF entry(radius, 0);
    // The spiral's direction of travel at theta 0, scaled to length 1 so that multiples of tail
    // below are true distances.
    QPointF dir(-k, 1);
    dir /= std::hypot(dir.x(), dir.y());
    const QPointF leftOfDir(dir.y(), -dir.x());
    // Lying straight behind the entry on the spiral's tangent, this control point makes the curve
    // arrive without a kink.
    const QPointF control = entry - dir * tail * 0.5;
    const QPointF stemStart = entry - dir * tail + leftOfDir * tail * 0.16;
    QList<QPointF> centre;
    const int stemSteps = 24;
    // Stops one step short of t = 1, because the spiral's first point is the entry itself and
    // would otherwise be doubled.
    for (int i = 0; i < stemSteps; ++i) {
        const qreal t = static_cast<qreal>(i) / stemSteps;
        centre.append((1 - t) * (1 - t) * stemStart + 2 * (1 - t) * t * control + t * t * entry);
    }
    const int spiralSteps = 90;
    for (int i = 0; i <= spiralSteps; ++i) {
        const qreal theta = thetaEnd * i / spiralSteps;
        const qreal r = radius * std::exp(-k * theta);
        centre.append(QPointF(r * std::cos(theta), r * std::sin(theta)));
    }
    // Place it: the stem starts at `start`, its chord heading along angleDeg.
    const QPointF chord = entry - stemStart;
    QTransform place;
    // QTransform applies these calls to a point in reverse order: stem start to the origin, chord
    // onto the x axis, optional flip, turn to angleDeg, move to start. Flipping while the chord
    // lies on the axis changes the curl but not the heading.
    place.translate(start.x(), start.y());
    place.rotate(angleDeg);
    if (mirrored) place.scale(1, -1);
    place.rotate(-std::atan2(chord.y(), chord.x()) * 180 / M_PI);
    place.translate(-stemStart.x(), -stemStart.y());
    for (QPointF& pt : centre) pt = place.map(pt);

    // Arc length along the centre line, for a brush-like width: fine at the
    // start, full where the stem enters the spiral, a hairline at the heart.
    const int n = static_cast<int>(centre.size());
    QList<qreal> along(n, 0.0);
    for (int i = 1; i < n; ++i) {
        const QPointF d = centre[i] - centre[i - 1];
        along[i] = along[i - 1] + std::hypot(d.x(), d.y());
    }
    auto widthAt = [&](int i) {
        const qreal u = along[i] / along.last();
        // For a width of 10 the band is 4.1 wide at the start, 10.6 at 55% of the length and 2.1
        // at the end, each including the constant 0.6.
        const qreal swell = 0.35 + 0.65 * std::sin(M_PI / 2 * std::min<qreal>(1, u / 0.55));
        const qreal fade = u <= 0.55 ? 1.0 : 1.0 - 0.85 * (u - 0.55) / 0.45;
        return width * swell * fade + 0.6;
    };
    QList<QPointF> left, right;
    for (int i = 0; i < n; ++i) {
        // The direction at a point comes from its two neighbours; clamping the indices makes the
        // first and last points use themselves and their one neighbour.
        const QPointF a = centre[std::max(0, i - 1)];
        const QPointF b = centre[std::min(n - 1, i + 1)];
        QPointF normal(-(b.y() - a.y()), b.x() - a.x());
        // The lower limit prevents a division by zero when the neighbouring points coincide.
        normal /= std::max<qreal>(1e-6, std::hypot(normal.x(), normal.y()));
        const qreal w = widthAt(i) / 2;
        left.append(centre[i] + normal * w);
        right.append(centre[i] - normal * w);
    }
    QPainterPath band;
    band.moveTo(left.first());
    for (int i = 1; i < n; ++i) band.lineTo(left[i]);
    // Returns along the other side, so that both edges close into one ribbon.
    for (int i = n - 1; i >= 0; --i) band.lineTo(right[i]);
    band.closeSubpath();
    band.addEllipse(centre.last(), width * 0.34, width * 0.34);  // a bead at the heart
    // Merges the bead with the ribbon, so a pen does not trace edges where they cross.
    return band.simplified();
}

// Control points close to the centre pull the sides inward. With r = 10 they sit 1.6 px out on
// each axis, and the middle of a side is only 3.3 px out on each.
QPainterPath sparkle(QPointF c, qreal r) {
    QPainterPath s;
    const qreal w = r * 0.16;
    s.moveTo(c.x(), c.y() - r);
    s.quadTo(c.x() + w, c.y() - w, c.x() + r, c.y());
    s.quadTo(c.x() + w, c.y() + w, c.x(), c.y() + r);
    s.quadTo(c.x() - w, c.y() + w, c.x() - r, c.y());
    s.quadTo(c.x() - w, c.y() - w, c.x(), c.y() - r);
    s.closeSubpath();
    return s;
}

}  // namespace zorv::art
