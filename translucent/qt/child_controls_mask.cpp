/*
 * One event filter sits on the window and on its direct child widgets. Child events go through
 * Schedule, which queues a single Update however many arrive before it runs, while showing the
 * window calls Update at once. Update works the region out again from the current children, so no
 * geometry is kept between passes.
 */
#include "child_controls_mask.h"

#include <QChildEvent>
#include <QEvent>
#include <QWidget>

#include "window_mask.h"

ChildControlsMask::ChildControlsMask(QWidget* window) : QObject(window), m_window(window) {
    window->installEventFilter(this);
    for (QObject* child : window->children()) Watch(child);
}

QRegion ChildControlsMask::ControlsRegion() const {
    QRegion region;
    for (QObject* child : m_window->children()) {
        const auto* control = qobject_cast<QWidget*>(child);
        // Owned windows are children too, but their geometry is in screen coordinates. isHidden
        // instead of !isVisible lets controls count before the window itself is shown, as when
        // OnInitDialog asks for the mask.
        if (control && !control->isWindow() && !control->isHidden()) region += control->geometry();
    }
    return region;
}

void ChildControlsMask::Update() {
    m_bUpdatePending = false;
    SetWindowMaskRegion(m_window, ControlsRegion());
}

void ChildControlsMask::Watch(QObject* child) {
    if (child->isWidgetType()) child->installEventFilter(this);
}

void ChildControlsMask::Schedule() {
    if (m_bUpdatePending) return;
    m_bUpdatePending = true;
    // Queued because ChildAdded can arrive while the child is still being constructed; by the next
    // turn it can have its place and size.
    QMetaObject::invokeMethod(this, &ChildControlsMask::Update, Qt::QueuedConnection);
}

bool ChildControlsMask::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
            case QEvent::ChildAdded:
                Watch(static_cast<QChildEvent*>(event)->child());
                Schedule();
                break;
            case QEvent::ChildRemoved:
                // A child moved to another parent would otherwise keep sending its events here.
                static_cast<QChildEvent*>(event)->child()->removeEventFilter(this);
                Schedule();
                break;
            case QEvent::Show:
                Update();
                break;
            default:
                break;
        }
    } else if (watched->parent() == m_window) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            // These two follow the child's own shown state even while the window is hidden,
            // matching isHidden in ControlsRegion.
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                Schedule();
                break;
            default:
                break;
        }
    }
    return false;
}
