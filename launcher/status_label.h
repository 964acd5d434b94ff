// The panel's status line: one line of text, centred. A text wider than the line (a long error
// from the server, a long message) is shown cut with "…" at its end, whole in its tooltip and in
// the run log; text() is always the whole text. A failure's line is in the player's words and
// carries its technical text as a detail, shown in the tooltip.
#pragma once

#include <QLabel>

class StatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit StatusLabel(QWidget* parent = nullptr);

    // The text as it is drawn: whole when it fits, else cut to the line's width.
    QString ShownText() const;
    // A new text, with the detail its tooltip shows (none: the tooltip only shows a cut text).
    void SetStatus(const QString& text, const QString& detail = {});
    const QString& Detail() const { return m_detail; }
    // What the tooltip shows: the whole text when it is cut, and the detail.
    QString ToolTipText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString m_detail;
};
