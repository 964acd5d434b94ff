#include "demo_panel.h"

#include <commctrl.h>

#include "demo_dialog.h"
#include "demo_resources.h"
#include "event_log.h"

namespace {

// Text drawn onto the key colour is not smoothed: smoothed edges would blend with the key and
// leave a fringe of it around every letter.
HFONT MakeFont(int pixels, int weight) {
    return CreateFontW(-pixels, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"Arial");
}

}  // namespace

DemoPanel::DemoPanel(DemoDialog* owner)
    : CStandardDialog(IDD_PANEL, RGB(0, 255, 0), owner), m_pOwner(owner) {}

DemoPanel::~DemoPanel() {
    if (m_hWnd) DestroyWindow(m_hWnd);
    if (m_titleFont) DeleteObject(m_titleFont);
    if (m_textFont) DeleteObject(m_textFont);
}

BOOL DemoPanel::OnInitDialog() {
    CStandardDialog::OnInitDialog();
    // No caption in the template: a caption there would give the window a frame as well.
    SetWindowTextW(m_hWnd, L"Translucent demo panel");
    m_titleFont = MakeFont(24, FW_BOLD);
    m_textFont = MakeFont(13, FW_NORMAL);
    SendDlgItemMessageW(m_hWnd, IDC_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(m_titleFont), 0);
    for (int id : {IDC_STATUS, IDC_STEP, IDC_FAST, IDC_SLOW})
        SendDlgItemMessageW(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(m_textFont), 0);
    CheckRadioButton(m_hWnd, IDC_FAST, IDC_SLOW, IDC_FAST);
    SendDlgItemMessageW(m_hWnd, IDC_BAR, PBM_SETRANGE32, 0, 100);
    SendDlgItemMessageW(m_hWnd, IDC_BAR, PBM_SETPOS, 30, 0);
    return TRUE;
}

void DemoPanel::SetStatus(const std::wstring& text) {
    SetDlgItemTextW(m_hWnd, IDC_STATUS, text.c_str());
}

INT_PTR DemoPanel::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CTLCOLORSTATIC: {  // texts and radio buttons on the see-through background
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetBkMode(dc, TRANSPARENT);
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            SetTextColor(dc, id == IDC_STATUS ? RGB(221, 230, 255) : RGB(255, 255, 255));
            return reinterpret_cast<INT_PTR>(KeyBrush());
        }
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) != IDOK &&
                LOWORD(wParam) != IDCANCEL) {
                event_log::Write("clicked %d", LOWORD(wParam));
                if (LOWORD(wParam) == IDC_STEP) {
                    SetStatus(L"Step pressed.");
                    m_pOwner->Step();
                }
                return TRUE;
            }
            break;
    }
    return CStandardDialog::DialogProc(message, wParam, lParam);
}
