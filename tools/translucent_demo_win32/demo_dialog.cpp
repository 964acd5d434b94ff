/*
 * Runs the demo's main window: pictures are bound to the dialog's controls, clicks are acted on,
 * and events go to the log. Controls are first attached to their window handles, then given images
 * and registered as child elements. Play and the companion panel's own button both advance the bar
 * through Step. Messages not fully dealt with here pass on to the base class.
 */
#include "demo_dialog.h"

#include "demo_panel.h"
#include "demo_resources.h"
#include "event_log.h"

DemoDialog::DemoDialog() : CTranslucentDialog(IDD_DEMO, IDP_SKIN, L"PNG") {}

DemoPanel* DemoDialog::Panel() const {
    // The cast holds because CreateStandardDialog makes nothing but a DemoPanel.
    return static_cast<DemoPanel*>(StandardDialog());
}

CStandardDialog* DemoDialog::CreateStandardDialog() {
    return new DemoPanel(this);
}

void DemoDialog::DoDataExchange() {
    m_btnPlay.SubclassDlgItem(IDC_PLAY, m_hWnd);
    m_btnMinimise.SubclassDlgItem(IDC_MINIMISE, m_hWnd);
    m_btnClose.SubclassDlgItem(IDC_CLOSE, m_hWnd);
    m_progress.SubclassDlgItem(IDC_PROGRESS, m_hWnd);
}

void DemoDialog::OnInitChildren() {
    // The slots run normal, disabled, hover, pressed, with 0 for the unused fifth; Minimise and
    // Close repeat their normal picture in the disabled slot.
    const UINT play[5] = {IDP_PLAY_NORMAL, IDP_PLAY_DISABLED, IDP_PLAY_HOVER, IDP_PLAY_PRESSED, 0};
    m_btnPlay.LoadStateImages(play, L"PNG");
    AddChildElement(&m_btnPlay);
    const UINT minimise[5] = {IDP_MINIMISE_NORMAL, IDP_MINIMISE_NORMAL, IDP_MINIMISE_HOVER,
                              IDP_MINIMISE_PRESSED, 0};
    m_btnMinimise.LoadStateImages(minimise, L"PNG");
    AddChildElement(&m_btnMinimise);
    const UINT close[5] = {IDP_CLOSE_NORMAL, IDP_CLOSE_NORMAL, IDP_CLOSE_HOVER, IDP_CLOSE_PRESSED,
                           0};
    m_btnClose.LoadStateImages(close, L"PNG");
    AddChildElement(&m_btnClose);
    m_progress.SetBackgroundImage(IDP_TRACK, L"PNG");
    m_progress.SetForegroundImage(IDP_FILL, L"PNG");
    m_progress.SetPos(30);
    AddChildElement(&m_progress);
}

void DemoDialog::Step() {
    // Past the end the bar starts again, so the demo can be clicked on forever.
    if (m_progress.GetPos() == 100)
        m_progress.SetPos(0);
    else
        m_progress.OffsetPos(10);
}

void DemoDialog::LogLayout() {
    RECT window{};
    GetWindowRect(m_hWnd, &window);
    event_log::Write("window %ld %ld %ld %ld", window.left, window.top, window.right,
                     window.bottom);
    // Written last, so whoever waits for it already has the rectangle.
    event_log::Write("ready");
}

INT_PTR DemoDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) != BN_CLICKED) break;
            switch (LOWORD(wParam)) {
                case IDC_PLAY:
                    event_log::Write("clicked %d", IDC_PLAY);
                    Panel()->SetStatus(L"Play pressed.");
                    Step();
                    return TRUE;
                case IDC_MINIMISE:
                    event_log::Write("clicked %d", IDC_MINIMISE);
                    ShowWindow(m_hWnd, SW_MINIMIZE);
                    return TRUE;
                case IDC_CLOSE:
                    event_log::Write("clicked %d", IDC_CLOSE);
                    EndDialog(IDCANCEL);
                    return TRUE;
            }
            break;
        case WM_MOVE:
            // Screen coordinates can be negative: a left edge of -8 arrives as 65528, and the cast
            // to short restores it.
            event_log::Write("moved %d %d", static_cast<short>(LOWORD(lParam)),
                             static_cast<short>(HIWORD(lParam)));
            break;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED) event_log::Write("minimised");
            if (wParam == SIZE_RESTORED)
                event_log::Write("restored %d %d", LOWORD(lParam), HIWORD(lParam));
            break;
    }
    return CTranslucentDialog::DialogProc(message, wParam, lParam);
}
