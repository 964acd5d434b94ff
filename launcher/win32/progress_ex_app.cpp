#include "progress_ex_app.h"

#include <windows.h>
// The Windows headers below need it first.
#include <commctrl.h>
#include <ole2.h>

#include "demo_translucent_dlg.h"
#include "launcher_resources.h"

int CProgressExApp::InitInstance(InstanceMutex* instance) {
    // The web views are controls in a single-threaded apartment.
    const HRESULT ole = OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                                                       ICC_UPDOWN_CLASS | ICC_BAR_CLASSES |
                                                       ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    INT_PTR result = 0;
    {
        CDemoTranslucentDlg mainWindow(IDP_SKIN, L"PNG", m_settings, instance);
        result = mainWindow.DoModal();
    }
    if (SUCCEEDED(ole)) OleUninitialize();
    return result == CDemoTranslucentDlg::kClientStarted ? 1 : 0;
}
