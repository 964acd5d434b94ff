/*
 * Defines the two shared window pointers, which start out null.
 */
#include "gui_state.h"

CProgressExDlg* g_pServerPanel = nullptr;
QProgressBar* g_pProgress = nullptr;
