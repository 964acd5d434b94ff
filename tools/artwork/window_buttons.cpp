/*
 * Draws both window buttons with one routine, so they differ only in size, mark and colours.
 * studFor turns mark and state into a Stud, and drawStud paints it from back to front: glow or
 * shadow, gold rim, face, highlight, mark. The radii follow from the image width, with finer
 * margins and strokes at 30 pixels or less.
 */
#include "window_buttons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "blur.h"
#include "layout.h"
#include "metal.h"

namespace zorv::art {

namespace {

enum class Mark { Cross, Dash };

struct Stud {
    QColor stone;    // colour of the face
    QColor markTop;  // the X or dash
    QColor markBottom;
    QColor glow;  // alpha 0 = none
    qreal shift;  // pressed: face and mark move down
};

// Disabled has no case of its own and gets the normal look through the default branch.
Stud studFor(Mark mark, ButtonState state) {
    const bool close = mark == Mark::Cross;
    const QColor base = close ? QColor(150, 30, 34) : QColor(26, 78, 110);
    switch (state) {
        case ButtonState::Hover:
            return {base.lighter(150), QColor(255, 255, 240), QColor(255, 222, 150),
                    close ? QColor(255, 120, 90, 220) : QColor(90, 220, 250, 220), 0};
        case ButtonState::Pressed:
            return {base.darker(160), QColor(225, 195, 130), QColor(170, 125, 60),
                    QColor(0, 0, 0, 0), 1};
        default:
            return {base, QColor(255, 240, 200), QColor(214, 164, 80), QColor(0, 0, 0, 0), 0};
    }
}

QPainterPath markPath(Mark mark, QPointF c, qreal r) {
    QPainterPath path;
    if (mark == Mark::Cross) {
        // The arms end at 0.42 of the radius on both axes, about 0.59 from the centre along the
        // diagonal, so the cross stays within the face.
        const qreal a = r * 0.42;
        path.moveTo(c + QPointF(-a, -a));
        path.lineTo(c + QPointF(a, a));
        path.moveTo(c + QPointF(a, -a));
        path.lineTo(c + QPointF(-a, a));
    } else {
        const qreal a = r * 0.45;
        path.moveTo(c + QPointF(-a, 0));
        path.lineTo(c + QPointF(a, 0));
    }
    return path;
}

QImage drawStud(QSize size, Mark mark, ButtonState state) {
    const Stud look = studFor(mark, state);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // A width of 32 gives a rim radius of 13.5 and a face radius of 9.5; a width of 24 gives 10.5
    // and 7.5.
    const qreal margin = size.width() > 30 ? 2.5 : 1.5;
    const qreal outerR = size.width() / 2.0 - margin;
    const QPointF c(size.width() / 2.0, size.height() / 2.0 - 0.5);
    QPainterPath rim;
    rim.addEllipse(c, outerR, outerR);

    // Only Hover has a visible glow. The other states get a dark shadow one pixel lower instead.
    if (look.glow.alpha() > 0) {
        p.drawImage(0, 0, softShape(size, rim, look.glow, 1));
    } else {
        p.drawImage(0, 0, softShape(size, rim, QColor(0, 0, 0, 170), 1, QPointF(0, 1)));
    }
    fillGold(p, rim, 1.0);

    // Face: a domed stone, or a sunk one when pressed.
    const qreal faceR = outerR - (size.width() > 30 ? 4.0 : 3.0);
    // The face takes half of the shift and the mark adds the other half below, so a pressed mark
    // sinks a full pixel while its face sinks half.
    const QPointF fc = c + QPointF(0, look.shift * 0.5);
    QRadialGradient dome(fc + QPointF(-faceR * 0.3, -faceR * 0.4), faceR * 1.5);
    if (look.shift > 0) {
        dome.setColorAt(0.0, look.stone.darker(130));
        dome.setColorAt(1.0, look.stone);
    } else {
        dome.setColorAt(0.0, look.stone.lighter(170));
        dome.setColorAt(0.5, look.stone);
        dome.setColorAt(1.0, look.stone.darker(250));
    }
    p.setPen(QPen(look.stone.darker(400), 0.9));
    p.setBrush(dome);
    p.drawEllipse(fc, faceR, faceR);
    if (look.shift == 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 70));
        p.drawEllipse(
            QRectF(fc.x() - faceR * 0.6, fc.y() - faceR * 0.85, faceR * 1.2, faceR * 0.75));
    }

    // The mark, with a dark outline so it reads on the stone.
    const qreal width = size.width() > 30 ? 3.6 : 3.0;
    const QPainterPath m = markPath(mark, fc + QPointF(0, look.shift * 0.5), faceR);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 8, 6, 220), width + 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(m);
    // A dash has a bounding box of no height, which would leave the gradient without a direction.
    // Growing the box by the stroke width above and below gives a 3.6 wide dash a gradient 7.2
    // tall.
    const QRectF mb = m.boundingRect().adjusted(0, -width, 0, width);
    QLinearGradient ink(mb.topLeft(), mb.bottomLeft());
    ink.setColorAt(0.0, look.markTop);
    ink.setColorAt(1.0, look.markBottom);
    p.setPen(QPen(QBrush(ink), width, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(m);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

QImage drawCloseButton(ButtonState state) {
    return drawStud(kCloseSize, Mark::Cross, state);
}

QImage drawMinimiseButton(ButtonState state) {
    return drawStud(kMinimiseSize, Mark::Dash, state);
}

}  // namespace zorv::art
