#include "progress_ex_app.h"

#include "demo_translucent_dlg.h"

int CProgressExApp::InitInstance() {
    CDemoTranslucentDlg mainWindow(131, "PNG", m_settings);
    const int result = mainWindow.DoModal();
    return result == CDemoTranslucentDlg::kClientStarted ? 1 : 0;
}
