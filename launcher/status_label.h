// The panel's status line: one line of text, centred. A text wider than the line (a long error
// from the server, a long message) is shown cut with "…" at its end, whole in its tooltip and in
// the run log; text() is always the whole text.
#pragma once

#include <QLabel>

class StatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit StatusLabel(QWidget* parent = nullptr);

    // The text as it is drawn: whole when it fits, else cut to the line's width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
