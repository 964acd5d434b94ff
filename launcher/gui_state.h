// The windows the update worker's changes land in, set during start-up.
#pragma once

class CProgressExDlg;
class QProgressBar;

extern CProgressExDlg* g_pServerPanel;  // the server panel, once it is initialised
extern QProgressBar* g_pProgress;       // its progress bar, control 1000

// Control identifiers.
enum ControlId {
    kIdProgress = 1000,
    kIdPlay = 1002,
    kIdQuit = 1003,
    kIdStatus = 1008,
    kIdMinimize = 1009,
    kIdFirstServer = 1010,  // 1010-1019: server record 1-10
    kIdFeedView = 1020,
    kIdSliderView = 1021,
};
