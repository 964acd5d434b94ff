// Message boxes, captioned with the application's name: the executable's file name without its
// extension. A question has the buttons "Có" and "Không". Tests replace how they are shown, so
// that none blocks a test.
#pragma once

#include <QString>
#include <functional>

class QFontMetrics;
class QWidget;

enum class MessageIcon { None, Stop, Question };

// Shows a modal box (OK, or Yes and No) and answers true for OK or Yes. Escape answers No.
bool ShowMessageBox(QWidget* parent, const QString& text, MessageIcon icon = MessageIcon::None,
                    bool yesNo = false);

using MessageBoxHandler =
    std::function<bool(const QString& caption, const QString& text, MessageIcon icon, bool yesNo)>;
// Replaces the real box (an empty handler puts it back).
void SetMessageBoxHandler(MessageBoxHandler handler);

// The least width of a box whose title bar shows `caption` whole.
int MessageBoxWidthForCaption(const QFontMetrics& metrics, const QString& caption);

QString ApplicationName();
