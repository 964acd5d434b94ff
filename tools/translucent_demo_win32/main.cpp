// Shows the translucent toolkit by itself on Windows: a skinned window with a companion panel.
// Usage: translucent_demo.exe [--log FILE]   (FILE receives what happens, one line each)
#include <windows.h>
// The Windows headers below need it first.
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "demo_dialog.h"
#include "event_log.h"

namespace {
constexpr UINT_PTR kLayoutTimer = 1;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::wstring(argv[i]) == L"--log") event_log::Open(argv[i + 1]);
    LocalFree(argv);

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    {
        DemoDialog dialog;
        dialog.Create();
        // The modal run shows the window before this fires.
        static DemoDialog* s_dialog = &dialog;
        SetTimer(nullptr, kLayoutTimer, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            s_dialog->LogLayout();
        });
        dialog.DoModal();
        event_log::Write("ended");
    }
    CoUninitialize();
    return 0;
}
