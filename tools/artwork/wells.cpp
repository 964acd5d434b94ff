#include "wells.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include "blur.h"
#include "emblem.h"
#include "frame.h"
#include "layout.h"
#include "metal.h"
#include "palette.h"

namespace zorv::art {

using namespace colours;

namespace {

QSize canvasOf(const QPainter& p) {
    return QSize(p.device()->width(), p.device()->height());
}

QPainterPath rounded(const QRectF& r, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A shadow cast inward from the edges of `area`, as if it were sunk.
void innerShadow(QPainter& p, const QPainterPath& area, int radius, QColor colour, QPointF offset) {
    QPainterPath outside;
    outside.addRect(area.boundingRect().adjusted(-60, -60, 60, 60));
    outside = outside.subtracted(area);
    const QImage layer = softShape(canvasOf(p), outside, colour, radius, offset);
    p.save();
    p.setClipPath(area);
    p.drawImage(0, 0, layer);
    p.restore();
}

// A pane inside the well: a darker sheet with a thin dim-gold edge.
void pane(QPainter& p, const QRectF& r, QColor fill, int edgeAlpha) {
    const QPainterPath path = rounded(r, 4);
    p.fillPath(path, fill);
    innerShadow(p, path, 3, QColor(0, 0, 0, 200), QPointF(0, 2));
    QColor edge = kWellEdge;
    edge.setAlpha(edgeAlpha);
    p.save();
    p.setPen(QPen(edge, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 4));
    p.restore();
}

// What an empty web view shows before its page arrives: a dim glow and a
// faint Z.
void watermark(QPainter& p, const QRectF& r) {
    QRadialGradient glow(r.center(), r.height() * 0.9);
    glow.setColorAt(0.0, QColor(40, 150, 170, 30));
    glow.setColorAt(1.0, QColor(40, 150, 170, 0));
    p.fillRect(r, glow);
    const qreal scale = r.height() / 380.0;
    QTransform at;
    at.translate(r.center().x(), r.center().y());
    at.scale(scale, scale);
    p.fillPath(at.map(monogram()), QColor(207, 165, 86, 22));
}

void bigWell(QPainter& p) {
    const QRectF r = QRectF(kWellRect);
    const QPainterPath well = rounded(r, 10);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0.0, kWellTop);
    fill.setColorAt(1.0, kWellBottom);
    p.fillPath(well, fill);
    // A faint arcane light rising from the lower left, behind Play.
    QRadialGradient light(QPointF(kPlayRect.center()) + QPointF(0, -40), 260);
    light.setColorAt(0.0, QColor(40, 150, 170, 38));
    light.setColorAt(1.0, QColor(40, 150, 170, 0));
    p.fillPath(well, light);
    innerShadow(p, well, 5, QColor(0, 0, 0, 230), QPointF(0, 3));
    strokeGold(p, rounded(r.adjusted(-2.5, -2.5, 2.5, 2.5), 12), 2.6, r);
}

}  // namespace

void paintWells(QPainter& p) {
    bigWell(p);
    // Web views: the slider across the top, the news feed on the right.
    pane(p, QRectF(kSliderRect).adjusted(-3, -3, 3, 3), QColor(3, 5, 11), 170);
    pane(p, QRectF(kFeedRect).adjusted(-3, -3, 3, 3), QColor(3, 5, 11), 170);
    watermark(p, QRectF(kSliderRect));
    watermark(p, QRectF(kFeedRect));
    // Server group: a slightly lifted sheet the group box draws itself upon.
    pane(p, QRectF(kServerGroupRect).adjusted(-6, -6, 6, 6), QColor(17, 24, 42), 120);
    // Progress bar and status line share one strip.
    const QRectF strip = QRectF(kProgressRect.united(kStatusRect)).adjusted(-4, -4, 4, 3);
    pane(p, strip, QColor(9, 13, 24), 120);
    const QRectF trough = QRectF(kProgressRect).adjusted(-1, -1, 1, 1);
    p.fillRect(trough, QColor(2, 3, 7));
}

void paintButtonSeats(QPainter& p) {
    // Play: a recessed socket slightly larger than the button.
    const QRectF play = QRectF(kPlayRect).adjusted(-6, -4, 6, 5);
    const QPainterPath socket = rounded(play, 12);
    p.fillPath(socket, QColor(4, 6, 12));
    innerShadow(p, socket, 3, QColor(0, 0, 0, 220), QPointF(0, 2));
    strokeGold(p, rounded(play.adjusted(-1.5, -1.5, 1.5, 1.5), 13), 1.6, play);

    // Close and Minimise share a small plaque at the right of the header.
    const QRectF plaque = QRectF(kMinimiseRect.united(kCloseRect)).adjusted(-10, -9, 10, 9);
    const QPainterPath seat = rounded(plaque, 14);
    QLinearGradient fill(plaque.topLeft(), plaque.bottomLeft());
    fill.setColorAt(0.0, QColor(8, 11, 20));
    fill.setColorAt(1.0, QColor(14, 19, 33));
    p.fillPath(seat, fill);
    innerShadow(p, seat, 3, QColor(0, 0, 0, 220), QPointF(0, 2));
    strokeGold(p, rounded(plaque.adjusted(-1.5, -1.5, 1.5, 1.5), 15), 2.0, plaque);
}

}  // namespace zorv::art
