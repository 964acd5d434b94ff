#include "window_drag.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {
// Where the application may place its own windows (X11, and no window system at all), the window
// follows the pointer itself: exact from the first motion on. A window manager's move starts from
// wherever the pointer is when the manager takes over, which loses the first motion's distance.
// Wayland lets no client place its windows: there the compositor moves it.
bool SystemMoveOnly() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
}  // namespace

void WindowDrag::Press(const QPointF& globalPos) {
    m_state = State::Pressed;
    m_pressPos = globalPos.toPoint();
}

bool WindowDrag::Move(QWidget* window, const QPointF& globalPos) {
    const QPoint pos = globalPos.toPoint();
    if (m_state == State::Pressed) {
        if (pos == m_pressPos) return true;
        m_grabOffset = m_pressPos - window->pos();
        if (SystemMoveOnly()) {
            QWindow* handle = window->windowHandle();
            if (handle && handle->startSystemMove()) {
                m_state = State::Idle;
                return true;
            }
        }
        m_state = State::Following;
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
