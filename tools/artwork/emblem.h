// The game's emblem on the left of the skin: a gold sunburst medallion with
// the Z monogram, and a banner carrying the name "ZORV".
#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QPointF>

namespace zorv::art {

inline constexpr QPointF kEmblemCentre{236, 262};

QPainterPath emblemOutline();
void paintEmblem(QPainter& p);

// The Z monogram, centred on the origin, about 160 x 180 px at scale 1.
QPainterPath monogram();

}  // namespace zorv::art
