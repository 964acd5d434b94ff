#pragma once

#include <cmath>

// Dialog templates place controls in dialog units of an 8-point dialog font: one horizontal unit
// is 1.5 pixels, one vertical unit 1.625 pixels (the 6 x 13 base units at 96 dpi), rounded half
// up.
inline int DialogUnitsToPixelsX(double x) {
    return static_cast<int>(std::floor(x * 1.5 + 0.5));
}
inline int DialogUnitsToPixelsY(double y) {
    return static_cast<int>(std::floor(y * 1.625 + 0.5));
}
