/*
 * Holds a font, colour and alignment and draws text with them, leaving the painter's own state as
 * it was.
 */
#include "caption_style.h"

#include <QPainter>

CaptionStyle::CaptionStyle() : m_font(QStringLiteral("Arial")) {
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setPointSizeF(12.0);
}

void CaptionStyle::Draw(QPainter& painter, const QRectF& box, const QString& text) const {
    if (text.isEmpty()) return;
    painter.save();
    // Intersecting keeps any clip the caller has already set.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setFont(m_font);
    painter.setPen(m_color);
    painter.drawText(box, static_cast<int>(m_align), text);
    painter.restore();
}
