// The stone-and-gold frame that carries the launcher's panel: its
// silhouette, body, mouldings and ornaments.
#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QRect>

namespace zorv::art {

// Outer box of the frame (its corner bosses and crests reach a little past).
inline constexpr QRect kFrameRect{428, 30, 702, 578};  // 428..1129 x 30..607
// Dark well that holds the slider, the feed, the server group, Play and the
// progress line.
inline constexpr QRect kWellRect{452, 126, 654, 444};  // 452..1105 x 126..569
// Horizontal centre of the frame's crest ornaments.
inline constexpr qreal kFrameCentreX = 778.5;

QPainterPath frameOutline();
void paintFrame(QPainter& p);

}  // namespace zorv::art
