/*
 * Paints its own shortened text and compares that same text with the full one to decide on a
 * tooltip, so the two agree.
 */
#include "status_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);  // names and errors from the server, shown as sent
}

QString StatusLabel::ShownText() const {
    // Measured at each call, so a new width or font leaves no stale text behind.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void StatusLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

bool StatusLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QString shown = ShownText();
        if (shown != text())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Handled here, so QLabel's own tooltip handling does not run.
        return true;
    }
    return QLabel::event(event);
}
