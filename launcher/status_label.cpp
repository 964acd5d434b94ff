/*
 * Draws a status text cut to the label's width while the label keeps the whole. Painting and
 * tooltip both go through ShownText, which works the cut out anew at each call, so a resize needs
 * no extra handling.
 */
#include "status_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <QToolTip>

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);  // names and errors from the server, shown as sent
}

QString StatusLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void StatusLabel::SetStatus(const QString& text, const QString& detail) {
    // Replaced even by an empty detail, so a failure's tooltip does not outlast its line.
    m_detail = detail;
    setText(text);
}

QString StatusLabel::ToolTipText() const {
    QStringList parts;
    if (ShownText() != text()) parts << text();
    if (!m_detail.isEmpty()) parts << m_detail;
    return parts.join('\n');
}

void StatusLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

bool StatusLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QString tip = ToolTipText();
        if (!tip.isEmpty())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        else
            QToolTip::hideText();
        // Handled here, so QLabel's own tooltip code does not run as well.
        return true;
    }
    return QLabel::event(event);
}
