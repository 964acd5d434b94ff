// The face the launcher's own texts are drawn in: the first of a few common ones that has every
// Vietnamese letter on this system (older faces, and some systems' stand-ins for them, lack the
// letters with two marks).
#pragma once

#include <windows.h>

#include <string>

std::wstring VietnameseFace();

// The dialog's own font in that face, of the same size; `smooth` false for text drawn on a key
// colour. The caller deletes it. Given to every control of the dialog.
HFONT ApplyVietnameseFont(HWND dialog, bool smooth);
