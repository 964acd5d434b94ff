/*
 * Runs the main window modally and turns its result into the process's exit code.
 */
#include "progress_ex_app.h"

#include "demo_translucent_dlg.h"
#include "run_log.h"
#include "single_instance.h"

int CProgressExApp::InitInstance(InstanceChannel* channel) {
    CDemoTranslucentDlg mainWindow(131, "PNG", m_settings);
    if (channel) {
        // With the window as context object, the connection ends with it, so the captured
        // reference is not used afterwards.
        QObject::connect(channel, &InstanceChannel::raiseRequested, &mainWindow, [&mainWindow] {
            RunLog::Write("một trình khởi động khác yêu cầu đưa cửa sổ lên trước");
            mainWindow.BringToFront();
        });
    }
    const int result = mainWindow.DoModal();
    return result == CDemoTranslucentDlg::kClientStarted ? 1 : 0;
}
