/*
 * Paints a stone panel with cut corners and dresses it with gold mouldings, scrolls, a title, a
 * fin, crests and corner bosses, in that order, so that later parts cover the edges of earlier
 * ones. Each position is derived from one box or from the shared centre column. The same shape
 * helpers feed both the painting and the silhouette, which keeps the two in step when a shape
 * changes. Dimensions repeated inside a painter need to be changed by hand.
 */
#include "frame.h"

#include <QFont>
#include <QLinearGradient>
#include <QRadialGradient>

#include "blur.h"
#include "metal.h"
#include "palette.h"
#include "texture.h"

namespace zorv::art {

using namespace colours;

namespace {

constexpr qreal kChamfer = 24;
constexpr qreal kBossRadius = 22;

// The corner cut c must not exceed half the shorter side, or the edges would cross.
QPainterPath octagon(const QRectF& r, qreal c) {
    QPainterPath p;
    p.moveTo(r.left() + c, r.top());
    p.lineTo(r.right() - c, r.top());
    p.lineTo(r.right(), r.top() + c);
    p.lineTo(r.right(), r.bottom() - c);
    p.lineTo(r.right() - c, r.bottom());
    p.lineTo(r.left() + c, r.bottom());
    p.lineTo(r.left(), r.bottom() - c);
    p.lineTo(r.left(), r.top() + c);
    p.closeSubpath();
    return p;
}

// The right and bottom edges are moved out by one pixel. Measure from this box rather than from
// kFrameRect, or the parts will be a pixel apart.
QRectF frameBox() {
    return QRectF(kFrameRect).adjusted(0, 0, 1, 1);
}

// Corners count clockwise from the top left. The centres sit 10 inside the box, so a boss of
// radius 22 sticks out 12 beyond each of its two edges and has to be part of the silhouette.
QPointF bossCentre(int corner) {
    const QRectF r = frameBox().adjusted(10, 10, -10, -10);
    switch (corner) {
        case 0:
            return r.topLeft();
        case 1:
            return r.topRight();
        case 2:
            return r.bottomRight();
        default:
            return r.bottomLeft();
    }
}

// The arched crest on the top edge and its smaller twin on the bottom edge.
QPainterPath crest(bool top) {
    const qreal cx = kFrameCentreX;
    const qreal edge = top ? frameBox().top() : frameBox().bottom();
    // dir points away from the panel, so one set of formulas serves both edges. The base starts 2
    // inside the box so that it overlaps the panel when united with it. At the top, the round part
    // reaches 22 + 21 = 43 beyond the edge.
    const qreal dir = top ? -1 : 1;
    const qreal half = top ? 150 : 100;
    const qreal rise = top ? 26 : 18;
    QPainterPath p;
    p.moveTo(cx - half, edge - dir * 2);
    p.cubicTo(cx - half * 0.55, edge - dir * 2, cx - half * 0.35, edge + dir * rise, cx,
              edge + dir * rise);
    p.cubicTo(cx + half * 0.35, edge + dir * rise, cx + half * 0.55, edge - dir * 2, cx + half,
              edge - dir * 2);
    p.closeSubpath();
    const qreal r = top ? 21 : 15;
    p.addEllipse(QPointF(cx, edge + dir * (rise - 4)), r, r);
    return p.simplified();
}

// A pointed fin on the right side, balancing the emblem on the left.
constexpr qreal kFinY = 330;

// The defaults give the full fin used for the silhouette, while smaller values give the line
// inside it. The fin starts 2 inside the box to overlap the panel, so its tip ends 38 beyond the
// edge.
QPainterPath sideFin(qreal reach = 40, qreal half = 130) {
    const qreal x = frameBox().right() - 2;
    QPainterPath p;
    p.moveTo(x, kFinY - half);
    p.cubicTo(x + reach * 0.2, kFinY - half * 0.55, x + reach * 0.6, kFinY - half * 0.2, x + reach,
              kFinY);
    p.cubicTo(x + reach * 0.6, kFinY + half * 0.2, x + reach * 0.2, kFinY + half * 0.55, x,
              kFinY + half);
    p.closeSubpath();
    return p;
}

void paintBody(QPainter& p, const QPainterPath& outline) {
    const QRectF b = outline.boundingRect();
    QLinearGradient stone(b.topLeft(), b.bottomLeft());
    stone.setColorAt(0.0, kStoneLight);
    stone.setColorAt(0.45, kStoneMid);
    stone.setColorAt(1.0, kStoneDark);
    p.fillPath(outline, stone);

    // Mottled stone.
    p.save();
    p.setClipPath(outline);
    // Overlay lets the noise lighten and darken the stone instead of replacing its colour. The
    // mode, opacity and clip must all be undone by restore(), or they would affect the vignette.
    p.setCompositionMode(QPainter::CompositionMode_Overlay);
    p.setOpacity(0.32);
    // Two spare pixels in each direction keep rounding of the size from leaving a bare strip at
    // the right or bottom.
    p.drawImage(b.topLeft(), valueNoise(b.size().toSize() + QSize(2, 2), 64, 131));
    p.restore();

    // Darker towards the rim.
    QRadialGradient vignette(b.center(), b.width() * 0.62);
    vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
    vignette.setColorAt(1.0, QColor(0, 0, 0, 90));
    p.fillPath(outline, vignette);
}

void paintMouldings(QPainter& p) {
    const QRectF box = frameBox();
    // Crisp dark rim on the silhouette.
    p.save();
    p.setPen(QPen(QColor(5, 6, 10, 230), 2.0));
    p.setBrush(Qt::NoBrush);
    // An inset of 1 with a pen 2 wide puts the outer side of the line exactly on the silhouette.
    p.drawPath(octagon(box.adjusted(1, 1, -1, -1), kChamfer));
    p.restore();
    // Main gold moulding and a fine inner line.
    strokeGold(p, octagon(box.adjusted(7, 7, -7, -7), kChamfer - 3), 4.5, box);
    // The corner cut shrinks as the inset grows, 24 to 21 to 18, which keeps the spacing at the
    // corners close to that along the sides. For the first moulding it is about 7.8 against 7.
    strokeGold(p, octagon(box.adjusted(15, 15, -15, -15), kChamfer - 6), 1.3, box);
}

void paintBosses(QPainter& p) {
    for (int corner = 0; corner < 4; ++corner) {
        const QPointF c = bossCentre(corner);
        QPainterPath disc;
        disc.addEllipse(c, kBossRadius, kBossRadius);
        fillGold(p, disc, 1.6);
        QPainterPath ring;
        ring.addEllipse(c, kBossRadius - 5, kBossRadius - 5);
        p.save();
        p.setPen(QPen(kGoldShadow, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(ring);
        p.restore();
        drawGem(p, c, 9, kTealDeep.lighter(170));
    }
}

void paintCrests(QPainter& p) {
    for (bool top : {true, false}) {
        const QPainterPath c = crest(top);
        const QRectF b = c.boundingRect();
        p.fillPath(c, QColor(20, 27, 46));
        strokeGold(p, c, 3.0, b);
        const qreal edge = top ? frameBox().top() : frameBox().bottom();
        const qreal dir = top ? -1 : 1;
        // These values repeat the edge, direction and rise in crest(), because the gem must sit at
        // the centre of its round part. Change them together.
        const qreal rise = top ? 26 : 18;
        const QPointF gem(kFrameCentreX, edge + dir * (rise - 4));
        drawGem(p, gem, top ? 12 : 8, top ? QColor(40, 170, 200) : QColor(150, 30, 40));
    }
}

void paintFin(QPainter& p) {
    const QPainterPath fin = sideFin();
    QLinearGradient body(frameBox().right(), 0, frameBox().right() + 40, 0);
    body.setColorAt(0.0, kStoneDark);
    body.setColorAt(1.0, kStoneMid);
    p.fillPath(fin, body);
    strokeGold(p, fin, 2.4, fin.boundingRect());
    // The inner line is given the bounds of the full fin, not its own, as is the outer line.
    strokeGold(p, sideFin(24, 92), 1.1, fin.boundingRect());
    const qreal x = frameBox().right();
    drawGem(p, QPointF(x + 11, kFinY), 6, QColor(40, 170, 200));
    for (int side : {-1, 1}) {
        QPainterPath bead;
        bead.addEllipse(QPointF(x + 5, kFinY + side * 30), 2.6, 2.6);
        fillGold(p, bead, 0.6);
    }
}

// Scrolls hanging under the top moulding on either side of the crest, a pair
// in the top-left corner, and small ones beside the bottom crest.
void paintFiligree(QPainter& p) {
    const QRectF box = frameBox();
    const qreal cx = kFrameCentreX;
    const qreal topY = box.top() + 22;
    const qreal bottomY = box.bottom() - 26;
    // The scrolls are gathered into one path, so the gold is applied once to the merged shape and
    // not separately to each.
    QPainterPath gold;
    for (int side : {-1, 1}) {
        const bool left = side < 0;
        const qreal heading = left ? 180 : 0;
        gold.addPath(scroll(QPointF(cx + side * 26, topY), heading, 78, 11, 4.2, left));
        gold.addPath(scroll(QPointF(cx + side * 118, topY), heading, 40, 7, 3.0, left));
        // The bottom scrolls pass the opposite flag from the top ones on the same side.
        gold.addPath(scroll(QPointF(cx + side * 30, bottomY), heading, 52, 6, 3.2, !left));
    }
    gold.addPath(scroll(QPointF(box.left() + 40, topY), 0, 50, 9, 3.6, false));
    fillGold(p, gold.simplified(), 0.9);
}

void paintTitle(QPainter& p) {
    QFont font("DejaVu Serif");
    font.setPixelSize(19);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    QPainterPath text;
    text.addText(0, 0, font, QString::fromUtf8("Chào mừng đến với thế giới ZORV"));
    const QRectF tb = text.boundingRect();
    // Glyph bounds do not start at the text origin, so centring uses the measured centre. tb keeps
    // the position from before the move, and only its width is used later.
    text.translate(kFrameCentreX - tb.center().x(), 92 - tb.center().y());
    const QSize canvas(p.device()->width(), p.device()->height());
    p.drawImage(0, 0, softShape(canvas, text, QColor(0, 0, 0, 220), 2, QPointF(1, 2)));
    fillGold(p, text, 0.6);
    // A rule with a diamond under the words.
    const qreal y = 114;
    const qreal half = tb.width() / 2 + 30;
    QPainterPath rule;
    rule.moveTo(kFrameCentreX - half, y);
    rule.lineTo(kFrameCentreX + half, y);
    QPainterPath diamond;
    diamond.moveTo(kFrameCentreX, y - 5);
    diamond.lineTo(kFrameCentreX + 7, y);
    diamond.lineTo(kFrameCentreX, y + 5);
    diamond.lineTo(kFrameCentreX - 7, y);
    diamond.closeSubpath();
    QLinearGradient fade(kFrameCentreX - half, 0, kFrameCentreX + half, 0);
    // The end colours differ from the middle only in alpha, so the rule fades out without changing
    // hue.
    fade.setColorAt(0.0, QColor(207, 165, 86, 0));
    fade.setColorAt(0.5, QColor(207, 165, 86, 220));
    fade.setColorAt(1.0, QColor(207, 165, 86, 0));
    p.save();
    p.setPen(QPen(QBrush(fade), 1.2));
    p.drawPath(rule);
    p.restore();
    fillGold(p, diamond, 0.8);
}

}  // namespace

// Unites the panel with the parts that protrude from it. A new part that reaches beyond the box
// must be added here as well as painted.
QPainterPath frameOutline() {
    QPainterPath outline = octagon(frameBox(), kChamfer);
    for (int corner = 0; corner < 4; ++corner) {
        QPainterPath disc;
        disc.addEllipse(bossCentre(corner), kBossRadius, kBossRadius);
        outline = outline.united(disc);
    }
    outline = outline.united(crest(true)).united(crest(false)).united(sideFin());
    return outline.simplified();
}

// The stone fills only the plain octagon, since the fin, crests and bosses fill their own shapes.
// The bosses come last to cover the moulding at the cut corners.
void paintFrame(QPainter& p) {
    const QPainterPath outline = octagon(frameBox(), kChamfer);
    paintBody(p, outline);
    paintMouldings(p);
    paintFiligree(p);
    paintTitle(p);
    paintFin(p);
    paintCrests(p);
    paintBosses(p);
}

}  // namespace zorv::art
