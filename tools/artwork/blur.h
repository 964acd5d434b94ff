// Soft shadows and glows: a box blur that approximates a gaussian.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

namespace zorv::art {

// Blurs a premultiplied ARGB image in place with three box passes of the
// given radius in each direction.
void blurImage(QImage& image, int radius);

// A canvas-sized layer holding `shape` filled with `colour`, offset and
// blurred: paint it under the shape for a shadow or over a dark ground for a
// glow.
QImage softShape(QSize canvas, const QPainterPath& shape, QColor colour, int radius,
                 QPointF offset = {});

}  // namespace zorv::art
