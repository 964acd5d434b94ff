#include "centred_placement.h"

QPoint CentredOrigin(const QRect& workArea, const QSize& clientSize, const QMargins& frame) {
    const int width = clientSize.width() + frame.left() + frame.right();
    const int height = clientSize.height() + frame.top() + frame.bottom();
    // Integer division in C++ truncates toward zero, as the placement requires.
    return {workArea.left() + (workArea.width() - width) / 2,
            workArea.top() + (workArea.height() - height) / 2};
}
