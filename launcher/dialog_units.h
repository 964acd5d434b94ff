// Positions of the dialog templates are in dialog units of an 8-point dialog font:
// one horizontal unit is 1.5 pixels, one vertical unit 1.625 pixels.
#pragma once

#include <QRect>

#include "dialog_unit_scale.h"

inline int DluX(int x) {
    return DialogUnitsToPixelsX(x);
}
inline int DluY(int y) {
    return DialogUnitsToPixelsY(y);
}
// Each edge is converted, as the template's rectangle is mapped: the size is what lies between.
inline QRect DluRect(int x, int y, int w, int h) {
    return QRect(DluX(x), DluY(y), DluX(x + w) - DluX(x), DluY(y + h) - DluY(y));
}
