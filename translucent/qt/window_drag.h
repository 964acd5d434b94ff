#pragma once

#include <QPoint>
#include <QPointF>

class QWidget;

// Moves a top-level window by dragging its surface with the left button. The move starts at the
// first motion after the press, not at the press itself, so a plain click never moves anything.
// The window follows the pointer itself until the button is released, keeping the pressed point
// under the pointer from the first motion on. Only where a client cannot place its own windows
// (Wayland) is the window system's own move asked for.
class WindowDrag {
public:
    void Press(const QPointF& globalPos);
    // Called on each motion with the left button held; answers whether the drag used it.
    bool Move(QWidget* window, const QPointF& globalPos);
    // Answers whether a drag was under way.
    bool Release();

private:
    enum class State { Idle, Pressed, Following };
    State m_state = State::Idle;
    QPoint m_pressPos;    // where the button went down, in screen coordinates
    QPoint m_grabOffset;  // press point relative to the window's origin, while following
};
