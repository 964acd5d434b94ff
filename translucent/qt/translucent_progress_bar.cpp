#include "translucent_progress_bar.h"

#include <QPainter>
#include <algorithm>

#include "image_resources.h"

CTranslucentProgressBar::CTranslucentProgressBar(QWidget* parent) : CTranslucentWnd(parent) {
    m_images.resize(kSlotCount);
    setFocusPolicy(Qt::NoFocus);
}

void CTranslucentProgressBar::SetRange(int a, int b) {
    m_nLower = std::min(a, b);
    m_nUpper = std::max(a, b);
    if (m_nPos < m_nLower || m_nPos > m_nUpper) MoveTo(m_nPos);
}

void CTranslucentProgressBar::GetRange(int& lower, int& upper) const {
    lower = m_nLower;
    upper = m_nUpper;
}

bool CTranslucentProgressBar::SetPos(int pos) {
    if (pos < m_nLower || pos > m_nUpper) return false;
    m_nPos = pos;
    UpdateState();
    return true;
}

void CTranslucentProgressBar::OffsetPos(int delta) {
    if (delta != 0) MoveTo(static_cast<long long>(m_nPos) + delta);
}

bool CTranslucentProgressBar::SetStep(int step) {
    if (step == 0) return false;
    m_nStep = step;
    return true;
}

void CTranslucentProgressBar::StepIt() {
    MoveTo(static_cast<long long>(m_nPos) + m_nStep);
}

void CTranslucentProgressBar::MoveTo(long long pos) {
    m_nPos = static_cast<int>(std::clamp<long long>(pos, m_nLower, m_nUpper));
    UpdateState();
}

bool CTranslucentProgressBar::StoreImage(int slot, QImage image) {
    m_images[slot] = std::move(image);
    return !m_images[slot].isNull();
}

bool CTranslucentProgressBar::SetBackgroundImage(int id, const char* type) {
    return StoreImage(kBackground, LoadImageFromResource(id, type));
}

bool CTranslucentProgressBar::SetBackgroundImage(const QString& file) {
    return StoreImage(kBackground, LoadImageFromFile(file));
}

bool CTranslucentProgressBar::SetForegroundImage(int id, const char* type) {
    return StoreImage(kForeground, LoadImageFromResource(id, type));
}

bool CTranslucentProgressBar::SetForegroundImage(const QString& file) {
    return StoreImage(kForeground, LoadImageFromFile(file));
}

int CTranslucentProgressBar::FillWidth() const {
    if (m_nUpper == m_nLower) return 0;
    const float fraction = static_cast<float>(static_cast<long long>(m_nPos) - m_nLower) /
                           static_cast<float>(static_cast<long long>(m_nUpper) - m_nLower);
    return static_cast<int>(static_cast<float>(width()) * fraction);
}

void CTranslucentProgressBar::Render(QPainter& painter) {
    const QRect box = RectInDialog();
    const QImage& track = m_images[kBackground];
    if (!track.isNull())
        painter.drawImage(box.topLeft(), track,
                          QRect(0, 0, box.width(), box.height()) & track.rect());
    const QImage& fill = m_images[kForeground];
    const int fillWidth = FillWidth();
    if (!fill.isNull() && fillWidth > 0)
        painter.drawImage(box.topLeft(), fill, QRect(0, 0, fillWidth, box.height()) & fill.rect());
    m_caption.Draw(painter, box, text());
}
