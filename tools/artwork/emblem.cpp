/*
 * Builds the medallion and banner from paths placed around one shared centre, and paints them back
 * to front straight onto the device. The geometry helpers serve both the painters and the outline,
 * so a change to a ray or ribbon shape reaches both. Soft shadows and glows are separate
 * canvas-sized layers drawn just before the shape they belong to. The letter is the exception in
 * its coordinates: it is built around the origin and moved into place when painted.
 */
#include "emblem.h"

#include <QFont>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QTransform>
#include <cmath>

#include "blur.h"
#include "metal.h"
#include "palette.h"

namespace zorv::art {

using namespace colours;

namespace {

constexpr int kRays = 16;
// The rays start at 160, inside the ring's outer radius of 172, so the ring painted later hides
// their bases.
constexpr qreal kRayBase = 160;
constexpr qreal kRayLong = 212;
constexpr qreal kRayShort = 190;
constexpr qreal kRingOuter = 172;
constexpr qreal kRingInner = 150;
// The disc stops at 144, short of the inner ring radius of 150, which leaves a gold rim between
// the disc and the engraved band.
constexpr qreal kDisc = 144;

// Ribbon geometry.
constexpr qreal kRibbonTop = 456;
constexpr qreal kRibbonBottom = 532;
constexpr qreal kRibbonHalf = 172;
constexpr qreal kTailDrop = 12;
constexpr qreal kTailReach = 34;

// Since y grows downwards, angles run clockwise on screen: 0 is to the right and 90 is straight
// below the centre.
QPointF polar(qreal r, qreal degrees) {
    const qreal a = degrees * M_PI / 180.0;
    return kEmblemCentre + QPointF(r * std::cos(a), r * std::sin(a));
}

// One spike of the sunburst; long spikes sit between the short ones so that
// none points straight sideways into the frame.
QPainterPath ray(int index) {
    const bool isLong = index % 2 == 1;
    const qreal angle = index * 360.0 / kRays;
    const qreal halfWidth = isLong ? 7.5 : 6.0;
    QPainterPath p;
    p.moveTo(polar(kRayBase, angle - halfWidth));
    p.lineTo(polar(isLong ? kRayLong : kRayShort, angle));
    p.lineTo(polar(kRayBase, angle + halfWidth));
    p.closeSubpath();
    return p;
}

QPainterPath circle(qreal r) {
    QPainterPath p;
    p.addEllipse(kEmblemCentre, r, r);
    return p;
}

// A quadratic curve rises only half as far as its control point, so both long edges arch by 7 in
// the middle. The top reaches 449 there, just over the tip of the downward short ray at 262 + 190
// = 452, so banner and medallion join.
QPainterPath ribbonBand() {
    const qreal cx = kEmblemCentre.x();
    QPainterPath p;
    p.moveTo(cx - kRibbonHalf, kRibbonTop);
    p.quadTo(cx, kRibbonTop - 14, cx + kRibbonHalf, kRibbonTop);
    p.lineTo(cx + kRibbonHalf, kRibbonBottom);
    p.quadTo(cx, kRibbonBottom - 14, cx - kRibbonHalf, kRibbonBottom);
    p.closeSubpath();
    return p;
}

// A swallow-tailed end of the banner, behind the band; side -1 left, +1 right.
QPainterPath ribbonTail(int side) {
    const qreal inner = kEmblemCentre.x() + side * (kRibbonHalf - 22);
    const qreal outer = kEmblemCentre.x() + side * (kRibbonHalf + kTailReach);
    const qreal top = kRibbonTop + kTailDrop;
    const qreal bottom = kRibbonBottom + kTailDrop;
    QPainterPath p;
    p.moveTo(inner, top);
    p.lineTo(outer, top);
    p.lineTo(outer - side * 18, (top + bottom) / 2);
    p.lineTo(outer, bottom);
    p.lineTo(inner, bottom);
    p.closeSubpath();
    return p;
}

// The little fold where the band turns under into its tail.
QPainterPath ribbonFold(int side) {
    const qreal edge = kEmblemCentre.x() + side * kRibbonHalf;
    QPainterPath p;
    p.moveTo(edge, kRibbonBottom);
    p.lineTo(edge, kRibbonBottom + kTailDrop);
    p.lineTo(edge - side * 16, kRibbonBottom);
    p.closeSubpath();
    return p;
}

void paintSunburst(QPainter& p) {
    for (int i = 0; i < kRays; ++i) fillGold(p, ray(i), 1.3);
}

// The gold circle is filled right to the centre and serves as the base for the band from 152 to
// 166. The disc must be painted afterwards to cover the middle.
void paintRing(QPainter& p) {
    fillGold(p, circle(kRingOuter), 1.6);
    // Engraved band with rune marks.
    QPainterPath band = circle(kRingOuter - 6).subtracted(circle(kRingInner + 2));
    p.fillPath(band, QColor(20, 26, 44));
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 32; ++i) {
        const qreal a = i * 360.0 / 32;
        const qreal mid = (kRingOuter - 6 + kRingInner + 2) / 2;
        QPainterPath mark;
        // Every fourth mark is a diamond, which gives 8 diamonds 45 degrees apart with three dots
        // between neighbours.
        if (i % 4 == 0) {
            mark.moveTo(polar(mid - 7, a));
            mark.lineTo(polar(mid, a + 2.2));
            mark.lineTo(polar(mid + 7, a));
            mark.lineTo(polar(mid, a - 2.2));
            mark.closeSubpath();
            p.fillPath(mark, kGoldBright);
        } else {
            mark.addEllipse(polar(mid, a), 2.0, 2.0);
            p.fillPath(mark, kGold);
        }
    }
    p.restore();
    strokeGold(p, circle(kRingInner), 3.0, circle(kRingOuter).boundingRect());
}

void paintDisc(QPainter& p) {
    QRadialGradient deep(kEmblemCentre + QPointF(0, -10), kDisc);
    deep.setColorAt(0.0, QColor(30, 120, 140));
    deep.setColorAt(0.45, QColor(14, 50, 78));
    deep.setColorAt(1.0, QColor(6, 12, 26));
    p.fillPath(circle(kDisc), deep);
    // Soft beams of light through the disc.
    p.save();
    // The beams run 10 past the disc and end in a straight edge, so the clip is what gives them a
    // round end at the rim. The clip also holds for the stars until restore().
    p.setClipPath(circle(kDisc));
    for (int i = 0; i < 12; ++i) {
        const qreal a = i * 30.0 + 8;
        QPainterPath beam;
        beam.moveTo(kEmblemCentre);
        beam.lineTo(polar(kDisc + 10, a - 4));
        beam.lineTo(polar(kDisc + 10, a + 4));
        beam.closeSubpath();
        p.fillPath(beam, QColor(120, 230, 240, 16));
    }
    // Stars.
    const QPointF stars[] = {{-92, -58}, {-70, 84}, {96, -40}, {84, 78}, {-20, -118}, {30, 116}};
    // Sizes match the star positions by index, and the loop count of 6 must change along with both
    // lists.
    const qreal sizes[] = {7, 5, 6, 8, 5, 6};
    for (int i = 0; i < 6; ++i)
        p.fillPath(sparkle(kEmblemCentre + stars[i], sizes[i]), QColor(200, 245, 255, 170));
    p.restore();
}

// The hilt is at the top and the point at the bottom. From -136 at the pommel to +126 at the tip
// it fits inside the disc's radius of 144, yet shows above and below the letter, which spans -92
// to 92.
QPainterPath sword() {
    const qreal cx = kEmblemCentre.x();
    const qreal cy = kEmblemCentre.y();
    QPainterPath blade;
    blade.moveTo(cx - 8, cy - 92);
    blade.lineTo(cx + 8, cy - 92);
    blade.lineTo(cx + 8, cy + 100);
    blade.lineTo(cx, cy + 126);
    blade.lineTo(cx - 8, cy + 100);
    blade.closeSubpath();
    QPainterPath guard;
    guard.moveTo(cx - 52, cy - 104);
    guard.quadTo(cx, cy - 92, cx + 52, cy - 104);
    guard.lineTo(cx + 46, cy - 92);
    guard.quadTo(cx, cy - 82, cx - 46, cy - 92);
    guard.closeSubpath();
    QPainterPath grip;
    grip.addRect(QRectF(cx - 5, cy - 124, 10, 24));
    QPainterPath pommel;
    pommel.addEllipse(QPointF(cx, cy - 128), 8, 8);
    return blade.united(guard).united(grip).united(pommel);
}

void paintMonogram(QPainter& p) {
    // Layers as large as the device keep the shape's own coordinates, so they line up when drawn
    // at (0, 0). Anything beyond the canvas is cut off.
    const QSize canvas(p.device()->width(), p.device()->height());
    QTransform at;
    at.translate(kEmblemCentre.x(), kEmblemCentre.y());
    const QPainterPath z = at.map(monogram());
    const QPainterPath blade = sword();
    // Steel sword behind the letter.
    QLinearGradient steel(kEmblemCentre + QPointF(-8, 0), kEmblemCentre + QPointF(8, 0));
    steel.setColorAt(0.0, QColor(150, 170, 190));
    steel.setColorAt(0.5, QColor(235, 245, 255));
    steel.setColorAt(1.0, QColor(110, 128, 150));
    p.drawImage(0, 0, softShape(canvas, blade, QColor(90, 220, 240, 150), 5));
    p.save();
    p.setPen(QPen(QColor(20, 30, 45), 1.2));
    p.setBrush(steel);
    p.drawPath(blade);
    p.restore();
    // The letter, with a teal glow and a drop shadow.
    p.drawImage(0, 0, softShape(canvas, z, QColor(60, 220, 240, 170), 7));
    p.drawImage(0, 0, softShape(canvas, z, QColor(0, 0, 0, 200), 3, QPointF(3, 5)));
    fillGold(p, z, 2.0);
    p.save();
    // The outline moved down and right falls inside the letter only along its upper and left
    // edges. The clip removes the rest, leaving a highlight that looks lit from the top left.
    p.setClipPath(z);
    p.setPen(QPen(QColor(255, 250, 225, 150), 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(z.translated(1.5, 1.5));
    p.restore();
}

void paintRibbon(QPainter& p) {
    const QSize canvas(p.device()->width(), p.device()->height());
    // Both tails and their folds come before the band, whose shadow then falls on them.
    for (int side : {-1, 1}) {
        const QPainterPath tail = ribbonTail(side);
        QLinearGradient g(0, kRibbonTop, 0, kRibbonBottom + kTailDrop);
        g.setColorAt(0.0, kBannerRed.darker(140));
        g.setColorAt(1.0, kBannerRedDark);
        p.fillPath(tail, g);
        strokeGold(p, tail, 1.6, tail.boundingRect());
        p.fillPath(ribbonFold(side), QColor(30, 4, 8));
    }
    const QPainterPath band = ribbonBand();
    p.drawImage(0, 0, softShape(canvas, band, QColor(0, 0, 0, 170), 4, QPointF(0, 4)));
    QLinearGradient cloth(0, kRibbonTop - 14, 0, kRibbonBottom);
    cloth.setColorAt(0.0, kBannerRed.lighter(135));
    cloth.setColorAt(0.5, kBannerRed);
    cloth.setColorAt(1.0, kBannerRedDark);
    p.fillPath(band, cloth);
    strokeGold(p, band, 3.0, band.boundingRect());
    // An inner stitched line.
    QTransform shrink;
    const QPointF c = band.boundingRect().center();
    // The last call applies first: the band's centre moves to the origin, the scaling happens
    // there, and the centre moves back. Scaling directly would shift the line towards the canvas
    // origin. A width of 344 becomes about 328.5, an inset of nearly 8 on each side.
    shrink.translate(c.x(), c.y());
    shrink.scale(0.955, 0.80);
    shrink.translate(-c.x(), -c.y());
    p.save();
    p.setPen(QPen(QColor(230, 190, 110, 120), 1.0, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shrink.map(band));
    p.restore();

    // The name.
    QFont font("DejaVu Serif");
    font.setBold(true);
    font.setPixelSize(64);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 10);
    QPainterPath text;
    text.addText(0, 0, font, "ZORV");
    const QRectF tb = text.boundingRect();
    // The 7 subtracted is the band's rise in the middle, so the name centres on the arched cloth
    // at 487 and not on the 494 between its corners.
    const qreal midY = (kRibbonTop + kRibbonBottom) / 2 - 7;
    text.translate(kEmblemCentre.x() - tb.center().x() + 5, midY - tb.center().y());
    p.drawImage(0, 0, softShape(canvas, text, QColor(0, 0, 0, 220), 3, QPointF(2, 4)));
    p.save();
    // The pen straddles the letter edges, so about 1.5 of its width stays visible as a dark rim
    // outside the gold painted next.
    p.setPen(QPen(kGoldShadow.darker(150), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(text);
    p.restore();
    fillGold(p, text, 0.8);
}

}  // namespace

// The points run clockwise from the top left, with both bars 28 thick. The application icon scales
// this same path, so any change here alters both pictures.
QPainterPath monogram() {
    QPainterPath z;
    z.moveTo(-78, -92);
    z.lineTo(74, -92);
    z.lineTo(86, -78);  // a small blade tip on the top right
    z.lineTo(74, -64);
    z.lineTo(-24, 64);
    z.lineTo(76, 64);
    z.lineTo(76, 44);  // upward barb on the bottom right
    z.lineTo(92, 92);
    z.lineTo(-76, 92);
    z.lineTo(-88, 78);  // blade tip on the bottom left
    z.lineTo(-76, 64);
    z.lineTo(26, -64);
    z.lineTo(-74, -64);
    z.lineTo(-74, -44);  // downward barb on the top left
    z.closeSubpath();
    return z;
}

// The folds are left out because they lie inside the tails and add nothing to the silhouette. The
// halo and shadows reach beyond this outline.
QPainterPath emblemOutline() {
    QPainterPath out = circle(kRingOuter);
    for (int i = 0; i < kRays; ++i) out = out.united(ray(i));
    out = out.united(ribbonBand()).united(ribbonTail(-1)).united(ribbonTail(1));
    return out.simplified();
}

// The order matters: the ring covers the ray bases, the disc covers the ring's solid centre, and
// the ribbon lies over the lowest rays.
void paintEmblem(QPainter& p) {
    const QSize canvas(p.device()->width(), p.device()->height());
    // A cold halo around the medallion.
    p.drawImage(0, 0, softShape(canvas, circle(kRingOuter + 6), QColor(60, 200, 230, 90), 9));
    paintSunburst(p);
    paintRing(p);
    paintDisc(p);
    paintMonogram(p);
    paintRibbon(p);
}

}  // namespace zorv::art
