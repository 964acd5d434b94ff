#pragma once

#include "pixel_geometry.h"

// The top-left corner that centres a window of width x height in workArea. Halves are truncated
// toward zero, so a window larger than the work area starts before it. A skinned dialog is
// centred with the size its caption and frame would give it, and so sits half of those above and
// left of the exact centre.
PixelPoint CentredOrigin(const PixelRect& workArea, int width, int height);
