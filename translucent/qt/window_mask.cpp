#include "window_mask.h"

#include <QRegion>
#include <QWidget>

void SetWindowMaskRegion(QWidget* window, const QRegion& region) {
    // Qt reads an empty mask as "no mask"; one pixel outside the window masks all of it away.
    static const QRegion kNothing(-1, -1, 1, 1);
    const QRegion& mask = region.isEmpty() ? kNothing : region;
    if (window->mask() != mask) window->setMask(mask);
}
