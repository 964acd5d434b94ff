#include "translucent_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "image_resources.h"

CTranslucentButton::CTranslucentButton(QWidget* parent) : CTranslucentWnd(parent) {
    m_images.resize(kSlotCount);
}

bool CTranslucentButton::LoadStateImages(const int ids[kSlotCount], const char* type) {
    DestroyImages();
    if (ids[kNormal] == 0) {
        m_nCurrImage = -1;
        return false;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (ids[slot] != 0) m_images[slot] = LoadImageFromResource(ids[slot], type);
    }
    return FinishLoading();
}

bool CTranslucentButton::LoadStateImagesFromFiles(const std::array<QString, kSlotCount>& files) {
    DestroyImages();
    if (files[kNormal].isEmpty()) {
        m_nCurrImage = -1;
        return false;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!files[slot].isEmpty()) m_images[slot] = LoadImageFromFile(files[slot]);
    }
    return FinishLoading();
}

bool CTranslucentButton::FinishLoading() {
    if (m_images[kNormal].isNull()) {
        DestroyImages();
        m_nCurrImage = -1;
        return false;
    }
    m_nCurrImage = kNormal;
    resize(m_images[kNormal].size());
    return true;
}

void CTranslucentButton::SetChecked(bool checked) {
    m_bChecked = checked;
    UpdateState();
}

int CTranslucentButton::ChooseSlot(const std::vector<QImage>& images, bool hover, bool pressed,
                                   bool disabled, bool checked) {
    std::array<bool, kSlotCount> present{};
    for (int slot = 0; slot < kSlotCount; ++slot)
        present[slot] = slot < static_cast<int>(images.size()) && !images[slot].isNull();
    return button_states::ChooseSlot(present, hover, pressed, disabled, checked);
}

void CTranslucentButton::UpdateState() {
    const int slot = ChooseSlot(m_images, m_bHover, m_bPressed, m_bDisabled, m_bChecked);
    if (slot == m_nCurrImage) return;
    m_nCurrImage = slot;
    NotifyRenderListener();
}

void CTranslucentButton::Render(QPainter& painter) {
    if (m_nCurrImage < 0) return;
    const QRectF box(RectInDialog());
    painter.drawImage(box, m_images[m_nCurrImage]);
    m_caption.Draw(painter, box, text());
    if (hasFocus()) {
        // Light on the dark skin, a dark line inside it for light images: seen on both.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        const QRectF mark = box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(QColor(0x20, 0x18, 0x08, 200), 1));
        painter.drawRect(mark.adjusted(1, 1, -1, -1));
        painter.setPen(QPen(QColor(0xFF, 0xE6, 0xA0), 1, Qt::DotLine));
        painter.drawRect(mark);
        painter.restore();
    }
}

void CTranslucentButton::focusInEvent(QFocusEvent* event) {
    CTranslucentWnd::focusInEvent(event);
    NotifyRenderListener();
}

void CTranslucentButton::focusOutEvent(QFocusEvent* event) {
    CTranslucentWnd::focusOutEvent(event);
    NotifyRenderListener();
}

void CTranslucentButton::enterEvent(QEnterEvent* event) {
    CTranslucentWnd::enterEvent(event);
    // A disabled button gets no mouse input: hovering starts only on an enabled one (and
    // outlasts a disabling while the pointer rests there).
    if (!isEnabled()) return;
    m_bHover = true;
    UpdateState();
}

void CTranslucentButton::changeEvent(QEvent* event) {
    // Enabled again under a resting pointer: hovering at once, in the same pass as the enabling.
    if (event->type() == QEvent::EnabledChange && isEnabled() && underMouse()) m_bHover = true;
    CTranslucentWnd::changeEvent(event);
}

void CTranslucentButton::mouseMoveEvent(QMouseEvent* event) {
    // While the button is held the pointer belongs to it: hovering follows whether the pointer
    // is inside, and the pressed image shows only while it is.
    if (m_bPressed) {
        const bool inside = rect().contains(event->position().toPoint());
        if (inside != m_bHover) {
            m_bHover = inside;
            UpdateState();
        }
    }
    CTranslucentWnd::mouseMoveEvent(event);
}

void CTranslucentButton::leaveEvent(QEvent* event) {
    CTranslucentWnd::leaveEvent(event);
    m_bHover = false;
    UpdateState();
}

void CTranslucentButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_bPressed = true;
        UpdateState();
    }
    CTranslucentWnd::mousePressEvent(event);
}

void CTranslucentButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_bPressed = false;
        if (rect().contains(event->position().toPoint()))
            m_bChecked = button_states::CheckedAfterClick(m_kind, m_bChecked);
        else
            m_bHover = false;
        UpdateState();
    }
    // The base reports clicked() for a release inside after a press on the button.
    CTranslucentWnd::mouseReleaseEvent(event);
}
