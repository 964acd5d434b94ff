#include "message_box.h"

#include <filesystem>
#include <utility>

#include "launcher_resources.h"
#include "launcher_texts.h"
#include "run_log.h"
#include "wide_text.h"

namespace {
// The box now open on this thread, and the hook that names its buttons as it opens.
HWND g_box = nullptr;
HHOOK g_hook = nullptr;
bool g_yesNo = false;

LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && !g_box) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        g_box = box;
        if (g_yesNo) {
            SetDlgItemTextW(box, IDYES, Wide(texts::kYes).c_str());
            SetDlgItemTextW(box, IDNO, Wide(texts::kNo).c_str());
        }
        const HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_LAUNCHER));
        SendMessageW(box, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageW(box, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}
}  // namespace

std::wstring ApplicationName() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return L"zorv-launcher";
    return std::filesystem::path(path).stem().wstring();
}

bool ShowMessageBox(HWND owner, const std::string& utf8, MessageIcon icon, bool yesNo) {
    RunLog::Write("hộp thoại: " + utf8);
    UINT type = yesNo ? MB_YESNO : MB_OK;
    if (icon == MessageIcon::Stop) type |= MB_ICONSTOP;
    if (icon == MessageIcon::Question) type |= MB_ICONQUESTION;
    // A box over the launcher, or on its own at start-up (then on the taskbar too).
    if (!owner) type |= MB_TASKMODAL | MB_SETFOREGROUND;
    const HHOOK outer = g_hook;
    const HWND outerBox = std::exchange(g_box, nullptr);
    const bool outerYesNo = std::exchange(g_yesNo, yesNo);
    g_hook = SetWindowsHookExW(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(owner, Wide(utf8).c_str(), ApplicationName().c_str(), type);
    if (g_hook) UnhookWindowsHookEx(g_hook);
    g_hook = outer;
    g_box = outerBox;
    g_yesNo = outerYesNo;
    const bool yes = answer == IDOK || answer == IDYES;
    if (yesNo) RunLog::Write(yes ? "trả lời: Có" : "trả lời: Không");
    return yes;
}

void DismissMessageBox() {
    if (!g_box) return;
    // A Yes/No box ends with No; an OK box with OK (its only button).
    PostMessageW(g_box, WM_COMMAND, g_yesNo ? IDNO : IDOK, 0);
}
