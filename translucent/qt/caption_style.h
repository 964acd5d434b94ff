#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// How an element draws its caption: 12-point Arial (or the sans-serif face standing in for it),
// opaque black, centred both ways in the element's rectangle.
class CaptionStyle {
public:
    CaptionStyle();

    void SetTextColor(const QColor& color) { m_color = color; }
    void SetFont(const QFont& font) { m_font = font; }
    void SetTextAlign(Qt::Alignment align) { m_align = align; }

    const QColor& TextColor() const { return m_color; }
    const QFont& Font() const { return m_font; }
    Qt::Alignment TextAlign() const { return m_align; }

    // Draws text inside box, clipped to it; an empty text draws nothing.
    void Draw(QPainter& painter, const QRectF& box, const QString& text) const;

private:
    QFont m_font;
    QColor m_color{Qt::black};
    Qt::Alignment m_align{Qt::AlignCenter};
};
