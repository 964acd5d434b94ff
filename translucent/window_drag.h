#pragma once

#include <QPoint>
#include <QPointF>
#include <optional>

class QWidget;

// Moves a top-level window by dragging its surface. The window manager's own move is asked for
// first; where no window manager answers, the window follows the mouse until the button is
// released.
class WindowDrag {
public:
    // Called on the press. Answers true when the window manager took over the move.
    bool Begin(QWidget* window, const QPointF& globalPos);
    // Called on each mouse move; answers whether a plain drag is running (and moved the window).
    bool Follow(QWidget* window, const QPointF& globalPos);
    void End() { m_grabOffset.reset(); }
    bool IsFollowing() const { return m_grabOffset.has_value(); }

private:
    std::optional<QPoint> m_grabOffset;  // press point relative to the window's origin
};
