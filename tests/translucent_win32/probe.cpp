// Reads and drives another program's windows by window messages, for the Wine tests of the
// Win32 toolkits and of the launcher. One command a run; answers on standard output, exit status
// 1 when the window or control is not there (looked for up to 5 s).
//
// TITLE names a top-level window by its title; "@OWNER" names the shown window with an empty
// title owned by the window titled OWNER (a dialog's companion), menus and message boxes aside,
// and with the control ID when the command names one.
//
//   probe rect TITLE [ID]        screen rectangle of the window (or its control ID): l t r b
//   probe shown TITLE            1 when the window is visible and not minimised, else 0
//   probe text TITLE ID          the control's text (WM_GETTEXT)
//   probe check TITLE ID         the button's check state (BM_GETCHECK)
//   probe pos TITLE ID           the progress bar's position (PBM_GETPOS)
//   probe click TITLE ID         clicks the button (BM_CLICK)
//   probe layered TITLE          extended style bit, key colour and flags of a layered window:
//                                "layered 1 key 00ff00 flags 1"
//   probe style TITLE            the window's style and extended style: "style 94000000 ex 80000"
//   probe owner TITLE            the title of the window's owner
//   probe command TITLE minimize|restore   WM_SYSCOMMAND
//   probe children TITLE         one line for each child control: ID L T R B SHOWN ENABLED CLASS
//   probe enabled TITLE ID       1 when the control takes input, else 0
//   probe settext TITLE ID TEXT  sets the control's text (WM_SETTEXT)
//   probe post TITLE ID          posts WM_COMMAND with the command ID to the window, as a menu
//                                entry's choice does
//   probe exists TITLE           1 or 0 at once, without waiting
//   probe foreground             the title of the foreground window ("@OWNER" for a companion)
//   probe menu                   "1 L T R B" while a popup menu is open, else "0"
//   probe at X Y                 what lies at a screen point: the top-level window's title, then
//                                the control's ID and class ("ZORV 1002 Button")
//   probe framed W H             the size of a window of W x H inside with a caption and frame
//                                (AdjustWindowRect of WS_CAPTION): "W H"
//   probe workarea               the work area of the primary monitor: L T R B
//   probe windows                one line for each top-level window: SHOWN L T R B CLASS "TITLE"
//                                "OWNER'S TITLE" (for failure reports)
//   probe backdrop LOGFILE       shows a window of one colour over the whole screen and
//                                writes "click X Y" (screen coordinates) for each press on it
#include <windows.h>
// The Windows headers below need it first.
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TitleOf(HWND window) {
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    return title;
}

struct OwnedSearch {
    HWND owner;
    int id;  // 0: any
    HWND found;
};

BOOL CALLBACK FindOwned(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<OwnedSearch*>(param);
    const std::wstring type = ClassOf(window);
    if (GetWindow(window, GW_OWNER) != search->owner || GetWindowTextLengthW(window) != 0 ||
        !IsWindowVisible(window) || type == L"#32768" ||
        (search->id && !GetDlgItem(window, search->id)))
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND FindNow(const wchar_t* title, int id = 0) {
    if (title[0] != L'@') return FindWindowW(nullptr, title);
    OwnedSearch search{FindWindowW(nullptr, title + 1), id, nullptr};
    if (search.owner) EnumWindows(FindOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND Find(const wchar_t* title, int id) {
    for (int i = 0; i < 50; ++i) {  // up to 5 s for a window that is still being made
        if (HWND window = FindNow(title, id)) return window;
        Sleep(100);
    }
    return nullptr;
}

std::string Utf8(const std::wstring& text) {
    char utf8[2048] = {};
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
    return utf8;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM parent) {
    if (GetParent(child) != reinterpret_cast<HWND>(parent)) return TRUE;  // direct children only
    RECT rect{};
    GetWindowRect(child, &rect);
    std::printf("%d %ld %ld %ld %ld %d %d %s\n", GetDlgCtrlID(child), rect.left, rect.top,
                rect.right, rect.bottom, IsWindowVisible(child) ? 1 : 0,
                IsWindowEnabled(child) ? 1 : 0, Utf8(ClassOf(child)).c_str());
    return TRUE;
}

BOOL CALLBACK PrintWindow(HWND window, LPARAM) {
    RECT rect{};
    GetWindowRect(window, &rect);
    HWND owner = GetWindow(window, GW_OWNER);
    std::printf("%d %ld %ld %ld %ld %s \"%s\" \"%s\"\n", IsWindowVisible(window) ? 1 : 0, rect.left,
                rect.top, rect.right, rect.bottom, Utf8(ClassOf(window)).c_str(),
                Utf8(TitleOf(window)).c_str(), owner ? Utf8(TitleOf(owner)).c_str() : "");
    return TRUE;
}

// The popup menu on show: Wine and Windows draw it in a top-level window of class #32768.
HWND OpenMenu() {
    HWND menu = nullptr;
    while ((menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)))
        if (IsWindowVisible(menu)) return menu;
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
    if (argc < 2) return 2;
    const std::wstring command = argv[1];
    if (command == L"foreground") {
        HWND window = GetForegroundWindow();
        HWND owner = window ? GetWindow(window, GW_OWNER) : nullptr;
        if (window && GetWindowTextLengthW(window) == 0 && owner)
            std::printf("@%s\n", Utf8(TitleOf(owner)).c_str());
        else
            std::printf("%s\n", window ? Utf8(TitleOf(window)).c_str() : "");
        return window ? 0 : 1;
    }
    if (command == L"menu") {
        RECT rect{};
        if (HWND menu = OpenMenu(); menu && GetWindowRect(menu, &rect))
            std::printf("1 %ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
        else
            std::printf("0\n");
        return 0;
    }
    if (command == L"at" && argc > 3) {
        HWND at = WindowFromPoint(POINT{_wtoi(argv[2]), _wtoi(argv[3])});
        HWND top = at ? GetAncestor(at, GA_ROOT) : nullptr;
        if (!at) return 1;
        std::printf("%s %d %s\n", Utf8(TitleOf(top)).c_str(), at == top ? 0 : GetDlgCtrlID(at),
                    Utf8(ClassOf(at)).c_str());
        return 0;
    }
    if (command == L"framed" && argc > 3) {
        RECT rect{0, 0, _wtoi(argv[2]), _wtoi(argv[3])};
        AdjustWindowRect(&rect, WS_CAPTION | WS_VISIBLE, FALSE);
        std::printf("%ld %ld\n", rect.right - rect.left, rect.bottom - rect.top);
        return 0;
    }
    if (command == L"workarea") {
        RECT area{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        std::printf("%ld %ld %ld %ld\n", area.left, area.top, area.right, area.bottom);
        return 0;
    }
    if (command == L"windows") {
        EnumWindows(PrintWindow, 0);
        return 0;
    }
    if (argc < 3) return 2;
    if (command == L"backdrop") return Backdrop(argv[2]);
    if (command == L"exists") {
        std::printf("%d\n", FindNow(argv[2]) ? 1 : 0);
        return 0;
    }
    const bool namesControl = argc > 3 && command != L"command" && command != L"post";
    HWND window = Find(argv[2], namesControl ? _wtoi(argv[3]) : 0);
    if (!window) {
        std::printf("no window\n");
        return 1;
    }
    HWND control = window;
    if (namesControl) {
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
        std::printf("%s\n", Utf8(text).c_str());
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
    } else if (command == L"style") {
        std::printf("style %08lx ex %08lx\n",
                    static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_STYLE)),
                    static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    } else if (command == L"owner") {
        std::printf("%s\n", Utf8(TitleOf(GetWindow(window, GW_OWNER))).c_str());
    } else if (command == L"command" && argc > 3) {
        const std::wstring what = argv[3];
        PostMessageW(window, WM_SYSCOMMAND, what == L"minimize" ? SC_MINIMIZE : SC_RESTORE, 0);
    } else if (command == L"children") {
        EnumChildWindows(window, PrintChild, reinterpret_cast<LPARAM>(window));
    } else if (command == L"enabled") {
        std::printf("%d\n", IsWindowEnabled(control) ? 1 : 0);
    } else if (command == L"settext" && argc > 4) {
        SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4]));
    } else if (command == L"post" && argc > 3) {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(_wtoi(argv[3]), 0), 0);
    } else {
        return 2;
    }
    return 0;
}
