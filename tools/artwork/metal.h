// Antique-gold trim, bevels and gems shared by the skin, the buttons and the
// icon.
#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace zorv::art {

// A banded metallic gold running from `from` to `to`.
QLinearGradient goldGradient(QPointF from, QPointF to);

// Strokes `path` as a gold moulding of the given width: a dark outline, the
// metal, and a thin highlight along it. The gold bands run top to bottom over
// `bounds`.
void strokeGold(QPainter& p, const QPainterPath& path, qreal width, const QRectF& bounds);

// Fills `path` with gold (bands across its own bounds) and outlines it.
void fillGold(QPainter& p, const QPainterPath& path, qreal outline = 1.2);

// A round cabochon gem of radius r set in a thin gold bezel.
void drawGem(QPainter& p, QPointF centre, qreal r, QColor base);

// A filigree scroll: a tapering stem of length `tail` that runs from
// `start` along `angleDeg` and curls into a spiral of radius `radius`,
// turning clockwise on screen, or anticlockwise when `mirrored`. Answers a
// filled outline.
QPainterPath scroll(QPointF start, qreal angleDeg, qreal tail, qreal radius, qreal width,
                    bool mirrored);

// A four-pointed sparkle.
QPainterPath sparkle(QPointF centre, qreal r);

}  // namespace zorv::art
