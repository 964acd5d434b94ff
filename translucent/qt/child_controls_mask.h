#pragma once

#include <QObject>
#include <QRegion>

class QWidget;

// Keeps a top-level window's mask equal to the union of its visible child controls, so that the
// window takes the mouse only on its controls and lets it through everywhere else. Children added
// later are followed too; changes are gathered and applied once per turn of the event loop.
class ChildControlsMask : public QObject {
    Q_OBJECT
public:
    explicit ChildControlsMask(QWidget* window);

    // The union of the visible child controls' rectangles, in window coordinates.
    QRegion ControlsRegion() const;
    // Applies ControlsRegion as the window's mask now.
    void Update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QObject* child);
    void Schedule();

    QWidget* m_window;
    bool m_bUpdatePending = false;
};
