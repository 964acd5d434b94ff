/*
 * Adds the frame margins to the client size and passes plain integers to the toolkit-free
 * CentredOrigin, so the rounding rule lives in one place.
 */
#include "centred_placement.h"

#include "centred_origin.h"

QPoint CentredOrigin(const QRect& workArea, const QSize& clientSize, const QMargins& frame) {
    const PixelPoint origin =
        CentredOrigin(PixelRect{workArea.x(), workArea.y(), workArea.width(), workArea.height()},
                      clientSize.width() + frame.left() + frame.right(),
                      clientSize.height() + frame.top() + frame.bottom());
    return {origin.x, origin.y};
}
