// Message boxes, captioned with the application's name: the executable's file name without its
// extension. Tests replace how they are shown, so that none blocks a test.
#pragma once

#include <QString>
#include <functional>

class QWidget;

enum class MessageIcon { None, Stop, Question };

// Shows a modal box (OK, or Yes and No) and answers true for OK or Yes.
bool ShowMessageBox(QWidget* parent, const QString& text, MessageIcon icon = MessageIcon::None,
                    bool yesNo = false);

using MessageBoxHandler =
    std::function<bool(const QString& caption, const QString& text, MessageIcon icon, bool yesNo)>;
// Replaces the real box (an empty handler puts it back).
void SetMessageBoxHandler(MessageBoxHandler handler);

QString ApplicationName();
