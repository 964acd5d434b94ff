#include "window_drag.h"

#include <QWidget>
#include <QWindow>

void WindowDrag::Press(const QPointF& globalPos) {
    m_state = State::Pressed;
    m_pressPos = globalPos.toPoint();
}

bool WindowDrag::Move(QWidget* window, const QPointF& globalPos) {
    const QPoint pos = globalPos.toPoint();
    if (m_state == State::Pressed) {
        if (pos == m_pressPos) return true;
        m_grabOffset = m_pressPos - window->pos();
        // Catch up with the pointer first: the window manager moves on from where the pointer is
        // now, so the press point stays under it.
        window->move(pos - m_grabOffset);
        QWindow* handle = window->windowHandle();
        m_state = handle && handle->startSystemMove() ? State::Idle : State::Following;
        return true;
    }
    if (m_state != State::Following) return false;
    window->move(pos - m_grabOffset);
    return true;
}

bool WindowDrag::Release() {
    const bool dragging = m_state != State::Idle;
    m_state = State::Idle;
    return dragging;
}
