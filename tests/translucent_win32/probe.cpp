// Reads and drives another program's windows by window messages, for the Wine tests of the
// Win32 toolkits. One command a run; answers on standard output, exit status 1 when the window
// or control is not there.
//
//   probe rect TITLE [ID]        screen rectangle of the window (or its control ID): l t r b
//   probe shown TITLE            1 when the window is visible and not minimised, else 0
//   probe text TITLE ID          the control's text (WM_GETTEXT)
//   probe check TITLE ID         the button's check state (BM_GETCHECK)
//   probe pos TITLE ID           the progress bar's position (PBM_GETPOS)
//   probe click TITLE ID         clicks the button (BM_CLICK)
//   probe layered TITLE          extended style bit, key colour and flags of a layered window:
//                                "layered 1 key 00ff00 flags 1"
//   probe owner TITLE            the title of the window's owner
//   probe command TITLE minimize|restore   WM_SYSCOMMAND
//   probe backdrop LOGFILE       shows a window of one colour over the whole screen and
//                                writes "click X Y" (screen coordinates) for each press on it
#include <windows.h>
// The Windows headers below need it first.
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

HWND Find(const wchar_t* title) {
    for (int i = 0; i < 50; ++i) {  // up to 5 s for a window that is still being made
        if (HWND window = FindWindowW(nullptr, title)) return window;
        Sleep(100);
    }
    return nullptr;
}

FILE* g_log = nullptr;

LRESULT CALLBACK BackdropProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN && g_log) {
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(window, &point);
        std::fprintf(g_log, "click %ld %ld\n", point.x, point.y);
        std::fflush(g_log);
        return 0;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

int Backdrop(const wchar_t* logFile) {
    g_log = _wfopen(logFile, L"wb");
    WNDCLASSW type{};
    type.lpfnWndProc = BackdropProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hbrBackground = CreateSolidBrush(RGB(40, 110, 180));
    type.lpszClassName = L"ProbeBackdrop";
    RegisterClassW(&type);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // A captioned window, which the window manager stacks with the others (Wine leaves a plain
    // pop-up to itself, above them all).
    HWND window =
        CreateWindowExW(0, type.lpszClassName, L"Probe backdrop", WS_OVERLAPPED | WS_CAPTION, 0, 0,
                        width, height, nullptr, nullptr, type.hInstance, nullptr);
    if (window) ShowWindow(window, SW_SHOW);
    if (!window) return 1;
    std::fprintf(g_log, "ready\n");
    std::fflush(g_log);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const std::wstring command = argv[1];
    if (command == L"backdrop") return Backdrop(argv[2]);
    HWND window = Find(argv[2]);
    if (!window) {
        std::printf("no window\n");
        return 1;
    }
    HWND control = window;
    if (argc > 3 && command != L"command") {
        control = GetDlgItem(window, _wtoi(argv[3]));
        if (!control) {
            std::printf("no control\n");
            return 1;
        }
    }
    if (command == L"rect") {
        RECT rect{};
        GetWindowRect(control, &rect);
        std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
    } else if (command == L"shown") {
        std::printf("%d\n", IsWindowVisible(window) && !IsIconic(window) ? 1 : 0);
    } else if (command == L"text") {
        wchar_t text[512] = {};
        SendMessageW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
        char utf8[2048] = {};
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
        std::printf("%s\n", utf8);
    } else if (command == L"check") {
        std::printf("%d\n", static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0)));
    } else if (command == L"pos") {
        std::printf("%d\n", static_cast<int>(SendMessageW(control, PBM_GETPOS, 0, 0)));
    } else if (command == L"click") {
        SendMessageW(control, BM_CLICK, 0, 0);
    } else if (command == L"layered") {
        COLORREF key = 0;
        BYTE alpha = 0;
        DWORD flags = 0;
        GetLayeredWindowAttributes(window, &key, &alpha, &flags);
        const bool layered = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        std::printf("layered %d key %02x%02x%02x flags %lu\n", layered ? 1 : 0, GetRValue(key),
                    GetGValue(key), GetBValue(key), flags);
    } else if (command == L"owner") {
        wchar_t title[256] = {};
        GetWindowTextW(GetWindow(window, GW_OWNER), title, 256);
        std::printf("%ls\n", title);
    } else if (command == L"command" && argc > 3) {
        const std::wstring what = argv[3];
        PostMessageW(window, WM_SYSCOMMAND, what == L"minimize" ? SC_MINIMIZE : SC_RESTORE, 0);
    } else {
        return 2;
    }
    return 0;
}
