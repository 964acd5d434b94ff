// Message boxes, captioned with the application's name (the executable's file name without its
// extension) and showing the launcher's icon. A question has the buttons "Có" and "Không".
#pragma once

#include <windows.h>

#include <string>

enum class MessageIcon { None, Stop, Question };

// Shows a modal box (OK, or Yes and No) owned by `owner` and answers true for OK or Yes. Escape
// answers No.
bool ShowMessageBox(HWND owner, const std::string& utf8, MessageIcon icon = MessageIcon::None,
                    bool yesNo = false);

// Ends the box now open, if any, as if No (or OK) were pressed.
void DismissMessageBox();

std::wstring ApplicationName();
