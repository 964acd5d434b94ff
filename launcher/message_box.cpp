/*
 * Builds a modal box, runs it and turns the pressed button into a bool, logging the text and, for
 * a question, the answer. A handler kept in one function-local slot takes the place of the real
 * box while it is set.
 */
#include "message_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "launcher_texts.h"
#include "run_log.h"

namespace {
MessageBoxHandler& Handler() {
    // Built on first use, so it is ready even if a handler is set during static initialisation.
    static MessageBoxHandler handler;
    return handler;
}

// Keeps the box wide enough for the window manager to show its whole caption: the title bar
// also holds an icon and two or three buttons, and the title font is often bolder than ours.
void FitCaption(QMessageBox& box) {
    const int width = MessageBoxWidthForCaption(box.fontMetrics(), box.windowTitle());
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // A zero-height item across all columns widens the grid itself, because QMessageBox works
        // out its own size and overrides a plain resize.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}
}  // namespace

QString ApplicationName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    Handler() = std::move(handler);
}

int MessageBoxWidthForCaption(const QFontMetrics& metrics, const QString& caption) {
    constexpr int kTitleBarExtras = 160;  // icon, close/minimise/maximise, margins
    // A caption 100 pixels wide gives 100 * 5 / 4 + 160 = 285.
    return metrics.horizontalAdvance(caption) * 5 / 4 + kTitleBarExtras;
}

bool ShowMessageBox(QWidget* parent, const QString& text, MessageIcon icon, bool yesNo) {
    RunLog::Write("hộp thoại: " + text.toStdString());
    if (Handler()) return Handler()(ApplicationName(), text, icon, yesNo);
    QMessageBox box(parent);
    box.setWindowTitle(ApplicationName());
    // Error texts may hold angle brackets, which automatic detection could take for markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(icon == MessageIcon::Stop       ? QMessageBox::Critical
                : icon == MessageIcon::Question ? QMessageBox::Question
                                                : QMessageBox::NoIcon);
    QPushButton* accept = nullptr;
    if (yesNo) {
        accept = box.addButton(QString::fromUtf8(texts::kYes), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QString::fromUtf8(texts::kNo), QMessageBox::NoRole);
        box.setDefaultButton(accept);
        box.setEscapeButton(no);
    } else {
        accept = box.addButton(QMessageBox::Ok);
    }
    FitCaption(box);
    box.exec();
    // Compared by pointer, since exec returns no standard button value for buttons added with a
    // role.
    const bool answer = box.clickedButton() == accept;
    if (yesNo) RunLog::Write(answer ? "trả lời: Có" : "trả lời: Không");
    return answer;
}
