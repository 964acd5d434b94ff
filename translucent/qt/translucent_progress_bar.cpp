/*
 * Draws a progress bar from two pictures and a caption, and turns position changes into render
 * requests. Changes to the position or range go to m_range, whose answer passes through Redraw, so
 * a call that changed nothing costs no pass. The pass comes back later as a call of Render, which
 * stacks track, fill and caption into the shared picture.
 */
#include "translucent_progress_bar.h"

#include <QPainter>

#include "image_resources.h"

CTranslucentProgressBar::CTranslucentProgressBar(QWidget* parent) : CTranslucentWnd(parent) {
    // Both slots must exist before StoreImage or Render indexes them; they start as null images,
    // which Render skips.
    m_images.resize(kSlotCount);
    setFocusPolicy(Qt::NoFocus);
}

void CTranslucentProgressBar::SetRange(int a, int b) {
    Redraw(m_range.SetRange(a, b));
}

void CTranslucentProgressBar::GetRange(int& lower, int& upper) const {
    lower = m_range.Lower();
    upper = m_range.Upper();
}

bool CTranslucentProgressBar::SetPos(int pos) {
    return Redraw(m_range.SetPos(pos));
}

void CTranslucentProgressBar::OffsetPos(int delta) {
    Redraw(m_range.OffsetPos(delta));
}

bool CTranslucentProgressBar::SetStep(int step) {
    return m_range.SetStep(step);
}

void CTranslucentProgressBar::StepIt() {
    Redraw(m_range.StepIt());
}

bool CTranslucentProgressBar::Redraw(bool changed) {
    if (changed) UpdateState();
    return changed;
}

bool CTranslucentProgressBar::StoreImage(int slot, QImage image) {
    // A null picture is stored as well, so a failed load empties the slot instead of keeping the
    // earlier picture.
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
    return m_range.FillWidth(width());
}

void CTranslucentProgressBar::Render(QPainter& painter) {
    const QRect box = RectInDialog();
    const QImage& track = m_images[kBackground];
    if (!track.isNull())
        painter.drawImage(box.topLeft(), track,
                          QRect(0, 0, box.width(), box.height()) & track.rect());
    const QImage& fill = m_images[kForeground];
    const int fillWidth = FillWidth();
    // QPainter takes a source width of 0 as "up to the image's right edge", so without the
    // fillWidth test an empty bar would show the whole fill. With fillWidth 50 and a 40-pixel-wide
    // image, the intersection leaves 40 columns.
    if (!fill.isNull() && fillWidth > 0)
        painter.drawImage(box.topLeft(), fill, QRect(0, 0, fillWidth, box.height()) & fill.rect());
    m_caption.Draw(painter, box, text());
}
