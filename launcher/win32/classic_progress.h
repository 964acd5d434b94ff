// The panel's progress bar in the launcher's own two colours on every system: the standard
// control (its messages, its range and position) drawn by the launcher as the classic control
// draws it, a track and a bar, whatever visual style the system would give it.
#pragma once

#include <windows.h>

// Takes over the painting of `progress`, a msctls_progress32 control. PBM_SETBKCOLOR and
// PBM_SETBARCOLOR set the colours it paints with.
void DrawInOwnColours(HWND progress);
