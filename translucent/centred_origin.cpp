#include "centred_origin.h"

PixelPoint CentredOrigin(const PixelRect& workArea, int width, int height) {
    // Integer division in C++ truncates toward zero, as the placement requires.
    return {workArea.x + (workArea.width - width) / 2, workArea.y + (workArea.height - height) / 2};
}
