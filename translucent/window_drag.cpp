#include "window_drag.h"

#include <QWidget>
#include <QWindow>

bool WindowDrag::Begin(QWidget* window, const QPointF& globalPos) {
    m_grabOffset.reset();
    if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove()) return true;
    m_grabOffset = globalPos.toPoint() - window->pos();
    return false;
}

bool WindowDrag::Follow(QWidget* window, const QPointF& globalPos) {
    if (!m_grabOffset) return false;
    window->move(globalPos.toPoint() - *m_grabOffset);
    return true;
}
