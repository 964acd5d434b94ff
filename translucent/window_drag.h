#pragma once

#include <QPoint>
#include <QPointF>

class QWidget;

// Moves a top-level window by dragging its surface with the left button. The move starts at the
// first motion after the press, not at the press itself: a window manager asked to move on a plain
// click may miss the release and go on moving the window until the next click. The window
// manager's own move is asked for first; where none answers, the window follows the mouse until
// the button is released.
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
