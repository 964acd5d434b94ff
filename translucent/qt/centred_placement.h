#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// The caption and frame a fixed-size captioned dialog would have at 96 dpi: a 3-pixel dialog
// frame on every side and a 23-pixel caption above. A skinned dialog has neither, but it is
// centred as if it had them, so it sits half of this above and left of the exact centre.
inline constexpr QMargins kCaptionFrameAllowance{3, 3 + 23, 3, 3};

// The top-left corner that centres a window of clientSize, enlarged by frame, in workArea.
// Halves are truncated toward zero, so a window larger than the work area starts before it.
QPoint CentredOrigin(const QRect& workArea, const QSize& clientSize, const QMargins& frame);
