/*
 * Fills the dialog from a copy of the settings, lets the player edit the fields and, on OK, reads
 * the controls back into that copy and ends with IDOK. Nothing here changes m_result before then,
 * so leaving the dialog another way keeps the values given. The rate is stored in bytes but shown
 * in KB, so it is converted and clamped both on the way in and on the way out.
 */
#include "settings_dialog.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cwchar>
#include <string>

#include "launcher_resources.h"
#include "launcher_texts.h"
#include "panel_font.h"
#include "wide_text.h"

namespace {
// The limit is shown in KB/s (1024 bytes), up to 4 GB/s.
constexpr int kMaxKilobytes = 4 << 20;

// The count passed must include the terminating null, so the buffer has one character more,
// dropped at the end: for "512" the length is 3, the buffer 4 and the result 3.
std::wstring ItemText(HWND dialog, int id) {
    const int length = GetWindowTextLengthW(GetDlgItem(dialog, id));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetDlgItemTextW(dialog, id, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The menu's accelerator mark is '&' in both toolkits.
void SetText(HWND dialog, int id, const char* utf8) {
    SetDlgItemTextW(dialog, id, Wide(utf8).c_str());
}
}  // namespace

CSettingsDialog::CSettingsDialog(const PlayerSettings& settings, HWND owner)
    : CDialog(IDD_SETTINGS, owner), m_result(settings) {}

CSettingsDialog::~CSettingsDialog() {
    // The window goes first, as its controls may still be using the font.
    if (m_hWnd) DestroyWindow(m_hWnd);
    if (m_font) DeleteObject(m_font);
}

BOOL CSettingsDialog::OnInitDialog() {
    m_font = ApplyVietnameseFont(m_hWnd, true);
    SetWindowTextW(m_hWnd, Wide(texts::kSettingsTitle).c_str());
    const HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_LAUNCHER));
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SetText(m_hWnd, IDC_SETTINGS_RATE_LABEL, texts::kSettingsRateLimit);
    SetDlgItemTextW(
        m_hWnd, IDC_SETTINGS_RATE_UNIT,
        (Wide(texts::kSettingsRateUnit) + L"  (0: " + Wide(texts::kSettingsNoLimit) + L")")
            .c_str());
    SetText(m_hWnd, IDC_SETTINGS_RUNNER_LABEL, texts::kSettingsRunner);
    SetText(m_hWnd, IDC_SETTINGS_BROWSE, texts::kSettingsBrowse);
    SetText(m_hWnd, IDC_SETTINGS_HINT, texts::kSettingsRunnerHintWindows);
    SetText(m_hWnd, IDOK, texts::kSettingsSave);
    SetText(m_hWnd, IDCANCEL, texts::kSettingsCancel);

    SendDlgItemMessageW(m_hWnd, IDC_SETTINGS_RATE_SPIN, UDM_SETRANGE32, 0, kMaxKilobytes);
    // Rounds to the nearest KB: 1500 bytes give 2012 / 1024 = 1, and 1536 give 2. A limit of 100
    // would come to 0, which means no limit, so the next line raises it to 1.
    std::uint64_t kilobytes = (m_result.rateLimit + 512) / 1024;
    if (m_result.rateLimit && kilobytes == 0) kilobytes = 1;  // a limit stays a limit
    if (kilobytes > static_cast<std::uint64_t>(kMaxKilobytes)) kilobytes = kMaxKilobytes;
    SendDlgItemMessageW(m_hWnd, IDC_SETTINGS_RATE_SPIN, UDM_SETPOS32, 0,
                        static_cast<LPARAM>(kilobytes));
    SetDlgItemTextW(m_hWnd, IDC_SETTINGS_RUNNER, Wide(m_result.clientRunner).c_str());
    return TRUE;
}

void CSettingsDialog::OnOK() {
    const std::wstring rate = ItemText(m_hWnd, IDC_SETTINGS_RATE);
    // Empty text reads as 0, no limit. A number too large for the type comes back as its maximum;
    // the clamp has to come before the multiplication by 1024, which could otherwise overflow.
    unsigned long long kilobytes = std::wcstoull(rate.c_str(), nullptr, 10);
    if (kilobytes > static_cast<unsigned long long>(kMaxKilobytes)) kilobytes = kMaxKilobytes;
    m_result.rateLimit = static_cast<std::uint64_t>(kilobytes) * 1024;
    std::wstring runner = ItemText(m_hWnd, IDC_SETTINGS_RUNNER);
    while (!runner.empty() && runner.back() == L' ') runner.pop_back();
    while (!runner.empty() && runner.front() == L' ') runner.erase(runner.begin());
    m_result.clientRunner = Utf8(runner);
    EndDialog(IDOK);
}

void CSettingsDialog::Browse() {
    wchar_t file[MAX_PATH * 4] = L"";
    const std::wstring title = Wide(texts::kSettingsChooseRunner);
    OPENFILENAMEW choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = m_hWnd;
    // Pairs of label and pattern, each ended by a null; the literal's own terminator adds the
    // second null that ends the list.
    choice.lpstrFilter = L"*.exe\0*.exe\0*.*\0*.*\0";
    choice.lpstrFile = file;
    choice.nMaxFile = MAX_PATH * 4;
    choice.lpstrTitle = title.c_str();
    choice.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (GetOpenFileNameW(&choice)) SetDlgItemTextW(m_hWnd, IDC_SETTINGS_RUNNER, file);
}

INT_PTR CSettingsDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_SETTINGS_BROWSE &&
        HIWORD(wParam) == BN_CLICKED) {
        Browse();
        return TRUE;
    }
    return CDialog::DialogProc(message, wParam, lParam);
}
