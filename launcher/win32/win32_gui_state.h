// The windows the update worker's changes land in, set during start-up.
#pragma once

#include <windows.h>

#include "control_ids.h"

class CProgressExDlg;

extern CProgressExDlg* g_pServerPanel;  // the server panel, once it is initialised
extern HWND g_pProgress;                // its progress bar, control 1000
