/*
 * Paints the Play button for one state into a transparent image of kPlaySize. lookOf turns the
 * state into colours and switches, and drawPlayButton then layers halo or shadow, rim, face,
 * shading and label from back to front. plate shapes both rim and face from nested rectangles,
 * while label centres the word and its triangle on the face. No state is kept between calls, but
 * the text needs a running QGuiApplication for its fonts.
 */
#include "play_button.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "blur.h"
#include "layout.h"
#include "metal.h"
#include "palette.h"

namespace zorv::art {

using namespace colours;

namespace {

// An elongated hexagon with softened corners: the shape of the plate.
QPainterPath plate(const QRectF& r) {
    // Tying the point's length to the height keeps the slant equal for every size, so the rim and
    // the smaller face have parallel edges. The 45 px high rim gets points 18.9 px long, the 37 px
    // high face 15.54 px.
    const qreal tip = r.height() * 0.42;
    QPainterPath p;
    p.moveTo(r.left(), r.center().y());
    p.lineTo(r.left() + tip, r.top());
    p.lineTo(r.right() - tip, r.top());
    p.lineTo(r.right(), r.center().y());
    p.lineTo(r.right() - tip, r.bottom());
    p.lineTo(r.left() + tip, r.bottom());
    p.closeSubpath();
    return p;
}

// lookOf fills this by position, and the five colours share one type, so reordering them would
// swap colours without a compile error. glow is only tested for being above zero; its size does
// not change the strength. shift lowers the label and also selects the sunken shading.
struct Look {
    QColor faceTop, faceMid, faceBottom;
    QColor textTop, textBottom;
    qreal glow;   // 0 = none
    qreal shift;  // pressed face moves down
    bool grey;    // disabled: gold turns to pewter
};

Look lookOf(ButtonState state) {
    switch (state) {
        case ButtonState::Hover:
            return {QColor(236, 84, 62),
                    QColor(196, 38, 34),
                    QColor(120, 14, 20),
                    QColor(255, 252, 235),
                    QColor(255, 214, 120),
                    1.0,
                    0,
                    false};
        case ButtonState::Pressed:
            // Here the top is darker than the middle, unlike in the other states, so the face
            // looks pressed in.
            return {QColor(120, 20, 22),
                    QColor(150, 28, 28),
                    QColor(96, 12, 16),
                    QColor(235, 205, 140),
                    QColor(200, 150, 70),
                    0.0,
                    1,
                    false};
        case ButtonState::Disabled:
            return {QColor(92, 96, 106),
                    QColor(66, 70, 80),
                    QColor(42, 45, 54),
                    QColor(170, 172, 178),
                    QColor(128, 130, 138),
                    0.0,
                    0,
                    true};
        case ButtonState::Normal:
        // Any value not listed above gets the normal look, so the function always returns one.
        default:
            return {QColor(206, 60, 46),
                    QColor(160, 26, 28),
                    QColor(96, 10, 16),
                    QColor(255, 244, 205),
                    QColor(236, 184, 88),
                    0.0,
                    0,
                    false};
    }
}

QPainterPath label(const QRectF& face) {
    QFont font("DejaVu Serif");
    font.setBold(true);
    font.setPixelSize(23);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    QPainterPath text;
    text.addText(0, 0, font, "PLAY");
    // The outline is measured after layout, so centring still holds if Qt substitutes another font
    // with different widths.
    const QRectF tb = text.boundingRect();
    // A play triangle in front of the word.
    const qreal glyphW = 15;
    const qreal glyphH = 18;
    const qreal gap = 9;
    const qreal total = glyphW + gap + tb.width();
    // Triangle, gap and word are centred as one group. With a word 72 px wide the total is 96, so
    // on a face centred at x = 71 the triangle starts at 23 and the word at 47.
    const qreal left = face.center().x() - total / 2;
    const qreal midY = face.center().y();
    QPainterPath glyph;
    glyph.moveTo(left, midY - glyphH / 2);
    glyph.lineTo(left + glyphW, midY);
    glyph.lineTo(left, midY + glyphH / 2);
    glyph.closeSubpath();
    // The text was laid out with its baseline at the origin, so the offsets of its own bounds are
    // subtracted to place the visible letters exactly.
    text.translate(left + glyphW + gap - tb.left(), midY - tb.center().y());
    return text.united(glyph);
}

}  // namespace

QImage drawPlayButton(ButtonState state) {
    const Look look = lookOf(state);
    QImage img(kPlaySize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is blended onto
    // it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // The 3.5 px margin leaves room inside the image for the glow or shadow around the rim;
    // anything beyond the image is cut off.
    const QRectF outer(3.5, 3.5, kPlaySize.width() - 7, kPlaySize.height() - 7);
    const QPainterPath rim = plate(outer);
    const QPainterPath face = plate(outer.adjusted(4, 4, -4, -4));

    // Drawn before the rim, which covers the middle and leaves only the part spilling past its
    // edge visible.
    if (look.glow > 0) {
        p.drawImage(0, 0, softShape(kPlaySize, rim, QColor(255, 200, 110, 230), 2));
    } else {
        p.drawImage(0, 0, softShape(kPlaySize, rim, QColor(0, 0, 0, 150), 1, QPointF(0, 1.5)));
    }

    // Rim: gold, or pewter when disabled.
    if (look.grey) {
        QLinearGradient pewter(outer.topLeft(), outer.bottomLeft());
        pewter.setColorAt(0.0, QColor(200, 202, 208));
        pewter.setColorAt(0.5, QColor(120, 124, 132));
        pewter.setColorAt(1.0, QColor(160, 162, 170));
        p.setPen(QPen(QColor(40, 42, 48), 1.2));
        p.setBrush(pewter);
        p.drawPath(rim);
    } else {
        fillGold(p, rim, 1.2);
    }

    // Face.
    const QRectF fb = face.boundingRect();
    QLinearGradient fill(fb.topLeft(), fb.bottomLeft());
    fill.setColorAt(0.0, look.faceTop);
    fill.setColorAt(0.5, look.faceMid);
    fill.setColorAt(1.0, look.faceBottom);
    // Alpha 0 hides the dark red edge in the disabled state, where it would tint the grey plate.
    p.setPen(QPen(QColor(40, 6, 8, look.grey ? 0 : 200), 1.0));
    p.setBrush(fill);
    p.drawPath(face);
    p.save();
    // Keeps the shading within the face, since the shapes drawn next reach beyond it.
    p.setClipPath(face);
    // The pressed shadow is cast by the ring between rim and face: moved down 3 px, it falls onto
    // the top of the face.
    if (look.shift > 0) {
        // Sunk: a shadow along the top edge of the face.
        p.drawImage(0, 0,
                    softShape(kPlaySize, QPainterPath(rim).subtracted(face), QColor(0, 0, 0, 200),
                              2, QPointF(0, 3)));
    } else {
        // Glossy upper half.
        QPainterPath gloss;
        // The ellipse starts 0.9 of the face height above the face and is 1.35 high, so it ends
        // 0.45 of the way down. On the 37 px face that is 16.65 px below the top, with a curved
        // lower edge.
        gloss.addEllipse(QRectF(fb.left() - 10, fb.top() - fb.height() * 0.9, fb.width() + 20,
                                fb.height() * 1.35));
        QLinearGradient shine(fb.topLeft(), QPointF(fb.left(), fb.center().y()));
        shine.setColorAt(0.0, QColor(255, 255, 255, look.glow > 0 ? 110 : 80));
        shine.setColorAt(1.0, QColor(255, 255, 255, 8));
        p.fillPath(gloss, shine);
    }
    if (look.glow > 0) {
        // The radius is 0.55 of the face width, about 70 px on a 127 px face, so the warm light
        // still has a trace of colour at the side points. The centre sits 8 px low to make it seem
        // to rise from below.
        QRadialGradient inner(fb.center() + QPointF(0, 8), fb.width() * 0.55);
        inner.setColorAt(0.0, QColor(255, 190, 90, 120));
        inner.setColorAt(1.0, QColor(255, 190, 90, 0));
        p.fillPath(face, inner);
    }
    // Drops the clip before the label and its shadow are drawn.
    p.restore();

    // Label.
    const QPainterPath text = label(fb).translated(0, look.shift);
    p.drawImage(
        0, 0,
        softShape(kPlaySize, text, QColor(20, 0, 0, look.grey ? 120 : 210), 1, QPointF(1, 2)));
    const QRectF tb = text.boundingRect();
    // The gradient spans the label's own height after the shift, so its colours move down with the
    // pressed text.
    QLinearGradient ink(tb.topLeft(), tb.bottomLeft());
    ink.setColorAt(0.0, look.textTop);
    ink.setColorAt(1.0, look.textBottom);
    p.setPen(QPen(look.grey ? QColor(30, 32, 38) : QColor(70, 20, 8), 0.9));
    p.setBrush(ink);
    p.drawPath(text);
    // Painting has to finish before the image is converted for the caller from premultiplied to
    // plain ARGB.
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace zorv::art
