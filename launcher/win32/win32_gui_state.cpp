/*
 * Holds the shared window pointers, both null until they are set.
 */
#include "win32_gui_state.h"

CProgressExDlg* g_pServerPanel = nullptr;
HWND g_pProgress = nullptr;
