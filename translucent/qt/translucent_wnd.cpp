/*
 * Keeps an element's caption, visibility and enabled state in step with its widget, and passes
 * each real change to the render listener as a request for a new picture.
 */
#include "translucent_wnd.h"

#include <QEvent>

#include "render_listener.h"

CTranslucentWnd::CTranslucentWnd(QWidget* parent)
    : QAbstractButton(parent), m_bDisabled(!isEnabled()) {}

CTranslucentWnd::~CTranslucentWnd() {
    // Keep any pass that runs while the widget part is torn down from drawing this element.
    m_bVisible = false;
}

void CTranslucentWnd::UpdateState() {
    NotifyRenderListener();
}

void CTranslucentWnd::DestroyImages() {
    for (QImage& image : m_images) image = QImage();
}

void CTranslucentWnd::NotifyRenderListener() {
    if (m_pRenderListener) m_pRenderListener->OnRenderRequest(this);
}

void CTranslucentWnd::SetCaption(const QString& caption) {
    if (caption == text()) return;
    setText(caption);
    NotifyRenderListener();
}

void CTranslucentWnd::setVisible(bool visible) {
    QAbstractButton::setVisible(visible);
    // m_bVisible starts out true, so a first show() asks for no pass, while a hide() does.
    if (visible != m_bVisible) {
        m_bVisible = visible;
        NotifyRenderListener();
    }
}

QRect CTranslucentWnd::RectInDialog() const {
    return {mapTo(window(), QPoint(0, 0)), size()};
}

void CTranslucentWnd::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        const bool disabled = !isEnabled();
        if (disabled != m_bDisabled) {
            // Set before UpdateState, so that whoever draws in response already sees the new
            // state.
            m_bDisabled = disabled;
            UpdateState();
        }
    }
}
