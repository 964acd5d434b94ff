#include "progress_ex_dlg.h"

#include <commctrl.h>

#include <cwchar>

#include "browser_event.h"
#include "browser_notification.h"
#include "classic_progress.h"
#include "control_ids.h"
#include "launcher_resources.h"
#include "launcher_texts.h"
#include "lists/launcher_state.h"
#include "lists/server_preselect.h"
#include "message_box.h"
#include "offline_face.h"
#include "panel_font.h"
#include "run_log.h"
#include "translucent_dialog.h"
#include "wide_text.h"
#include "win32_gui_state.h"

namespace {
constexpr COLORREF kColorKey = RGB(0x00, 0xFF, 0x00);  // pure green: never shown
constexpr COLORREF kPanelText = RGB(0xE8, 0xDC, 0xC0);
// The two pages of the publisher's site, under its address.
constexpr const wchar_t* kFeedPage = L"/?zorv=feed";
constexpr const wchar_t* kSliderPage = L"/slide/slider.html";
// What a view is sent to when its site cannot be reached: the sign to show the face.
constexpr const wchar_t* kOfflineMark = L"about:blank#zorv-offline";
// The faces' own controls, beside the views'.
constexpr int kFaceIdOffset = 100;
// How long a view may take to show anything before its face stands in (the page, should it come
// later, takes its place again).
constexpr UINT_PTR kOfflineTimer = 1;
constexpr UINT kOfflineWaitMs = 4000;
}  // namespace

CProgressExDlg::CProgressExDlg(CTranslucentDialog* parent, LauncherSettings settings)
    : CStandardDialog(IDD_PANEL, kColorKey, parent), m_settings(std::move(settings)) {
    m_hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_LAUNCHER));
    ResetLauncherState(m_settings.updateBaseUrl);
}

CProgressExDlg::~CProgressExDlg() {
    if (g_pServerPanel == this) {
        g_pServerPanel = nullptr;
        g_pProgress = nullptr;
    }
    if (m_hWnd) DestroyWindow(m_hWnd);
    if (m_font) DeleteObject(m_font);
}

BOOL CProgressExDlg::OnInitDialog() {
    CStandardDialog::OnInitDialog();
    for (int i = 0; i < 10; ++i) m_aServerButtons[i] = GetDlgItem(kIdFirstServer + i);
    SetUpFonts();
    CreateView(m_feedView, kIdFeedView, kFeedPage, "tin tức");
    CreateView(m_sliderView, kIdSliderView, kSliderPage, "trình chiếu");
    m_sliderView.browser.SetSilent(true);
    ComputeItemChecksum(m_settings.gameDir);
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    g_pServerPanel = this;
    ShowLists(LoadServerLists(m_settings, Utf8(ApplicationName())), true);
    // Focus marks only once the keyboard is used, as Windows does: one drawn on the key colour
    // shows in its inverse, magenta, so none shows for the mouse.
    SendMessageW(m_hWnd, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    return FALSE;
}

void CProgressExDlg::SetUpFonts() {
    // The template's font sets the layout; the text is drawn in one of the same size that has
    // every Vietnamese letter (the old bitmap face lacks many of them).
    m_font = ApplyVietnameseFont(m_hWnd, false);
    // The progress bar shows the launcher's colours, never a visual style's.
    DrawInOwnColours(ProgressBar());

    // The whole text of a cut status line, and a failure's technical text, in its tooltip.
    m_tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (m_tooltip) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_hWnd;
        tool.uId = reinterpret_cast<UINT_PTR>(StatusLine());
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        SendMessageW(m_tooltip, TTM_SETMAXTIPWIDTH, 0, 500);
    }
}

void CProgressExDlg::CreateView(View& view, int placeholderId, const wchar_t* path,
                                const char* name) {
    view.name = name;
    view.page = Wide(m_settings.siteBaseUrl) + path;
    RECT place{};
    if (HWND placeholder = GetDlgItem(placeholderId)) {
        GetWindowRect(placeholder, &place);
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    }
    view.face =
        CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | SS_OWNERDRAW, place.left, place.top,
                        place.right - place.left, place.bottom - place.top, m_hWnd,
                        reinterpret_cast<HMENU>(INT_PTR{placeholderId + kFaceIdOffset}),
                        GetModuleHandleW(nullptr), nullptr);
    view.browser.SetFallbackPage(kOfflineMark);
    if (!view.browser.CreateOverPlaceholder(m_hWnd, placeholderId, WS_CHILD | WS_VISIBLE)) {
        RunLog::Write(std::string("không tạo được trang ") + name + ": hiện trang ngoại tuyến");
        // The placeholder stays beneath; the face covers it.
        SetOffline(view, true);
        return;
    }
    view.browser.Navigate(view.page);
    // A control that never reports the page (no HTML engine behind it) shows the face too.
    SetTimer(m_hWnd, kOfflineTimer, kOfflineWaitMs, nullptr);
}

void CProgressExDlg::SetOffline(View& view, bool offline) {
    view.offline = offline;
    if (HWND host = view.browser.GetSafeHwnd()) ShowWindow(host, offline ? SW_HIDE : SW_SHOW);
    if (view.face) {
        ShowWindow(view.face, offline ? SW_SHOW : SW_HIDE);
        InvalidateRect(view.face, nullptr, TRUE);
    }
}

void CProgressExDlg::OnBrowserEvent(const NMHDR* header) {
    View* view = nullptr;
    for (View* v : {&m_feedView, &m_sliderView})
        if (v->browser.GetSafeHwnd() && header->hwndFrom == v->browser.GetSafeHwnd()) view = v;
    if (!view) return;
    const auto* note = reinterpret_cast<const BrowserNotification*>(header);
    if (EventOf(header) != BrowserEvent::NavigateComplete2) return;
    if (note->strUrl == kOfflineMark) {
        RunLog::Write(std::string("trang ") + view->name + " lỗi: " + Utf8(view->page));
        SetOffline(*view, true);
    } else {
        RunLog::Write(std::string("trang ") + view->name +
                      " đã tải: " + Utf8(note->strUrl.substr(0, 300)));
        if (view->offline) SetOffline(*view, false);
    }
}

void CProgressExDlg::ShowLists(const ListsLoad& load, bool atStart) {
    if (!load.stopMessage.empty() && atStart)
        ShowMessageBox(nullptr, load.stopMessage, MessageIcon::Stop);
    if (!load.statusText.empty()) SetStatus(Wide(load.statusText), Wide(load.statusDetail));
    if (!load.haveLists) return;
    m_bHaveLists = true;
    for (int record : load.preselected)
        SendMessageW(m_aServerButtons[record - 1], BM_SETCHECK, BST_CHECKED, 0);
    for (const ShownServer& server : load.servers) {
        ShowWindow(m_aServerButtons[server.index], SW_SHOW);
        SetWindowTextW(m_aServerButtons[server.index], Wide(server.nameUtf8).c_str());
    }
    // The faces now say that a server can be chosen.
    for (View* view : {&m_feedView, &m_sliderView})
        if (view->face) InvalidateRect(view->face, nullptr, TRUE);
}

void CProgressExDlg::SetStatus(const std::wstring& text, const std::wstring& detail) {
    SetWindowTextW(StatusLine(), text.c_str());
    m_tooltipText = detail.empty() ? text : text + L"\n" + detail;
    // The line behind the text is the key colour: redrawn whole, no old letters stay.
    InvalidateRect(StatusLine(), nullptr, TRUE);
}

bool CProgressExDlg::ReloadLists() {
    if (m_bHaveLists) return true;
    SetStatus(Wide(texts::kReloadingLists));
    UpdateWindow(StatusLine());  // the fetch holds this thread, as the one at start-up does
    ShowLists(ReloadServerLists(m_settings, Utf8(ApplicationName())), false);
    if (!m_bHaveLists) return false;
    // The update server answers again: the site may too.
    for (View* view : {&m_feedView, &m_sliderView})
        if (view->browser.GetSafeHwnd()) view->browser.Navigate(view->page);
    return true;
}

void CProgressExDlg::OnOK() {
    CStandardDialog::OnOK();
}

INT_PTR CProgressExDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            // The texts, the choices and the group on the see-through background.
            const HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, kPanelText);
            SetBkColor(dc, ColorKey());
            SetBkMode(dc, OPAQUE);
            return reinterpret_cast<INT_PTR>(KeyBrush());
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlID == kIdFeedView + kFaceIdOffset ||
                item->CtlID == kIdSliderView + kFaceIdOffset) {
                DrawOfflineFace(item->hDC, item->rcItem, m_bHaveLists);
                SetMessageResult(TRUE);
                return TRUE;
            }
            break;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (HIWORD(wParam) == BN_CLICKED && id >= kIdFirstServer && id < kIdFirstServer + 10) {
                g_nServer = id - kIdFirstServer + 1;
                return TRUE;
            }
            break;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->hwndFrom == m_tooltip && header->code == TTN_GETDISPINFOW) {
                reinterpret_cast<NMTTDISPINFOW*>(lParam)->lpszText = m_tooltipText.data();
                return TRUE;
            }
            // Every browser notification gets the answer 0: no navigation is cancelled.
            OnBrowserEvent(header);
            SetMessageResult(0);
            return TRUE;
        }
        case WM_ACTIVATE:
            // Activated (when it is first shown, say), the panel does not hand the focus to its
            // first server choice: a focus mark drawn on the key colour shows in magenta. A
            // click on a choice still gives it the focus.
            if (LOWORD(wParam) != WA_INACTIVE) return TRUE;
            break;
        case WM_MOUSEACTIVATE:
            // A click on the panel leaves the main window active (the window's menu, for one,
            // belongs to it); a server choice still takes the click.
            SetMessageResult(MA_NOACTIVATE);
            return TRUE;
        case WM_CONTEXTMENU:
            // The panel lies over the whole window: its menu is the window's.
            if (HWND owner = GetWindow(m_hWnd, GW_OWNER))
                SendMessageW(owner, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(owner), lParam);
            return TRUE;
        case WM_TIMER:
            if (wParam != kOfflineTimer) break;
            KillTimer(m_hWnd, kOfflineTimer);
            for (View* view : {&m_feedView, &m_sliderView}) {
                if (view->offline || view->browser.IsDocumentReady()) continue;
                RunLog::Write(std::string("trang ") + view->name +
                              " không hiện: " + Utf8(view->page));
                SetOffline(*view, true);
            }
            return TRUE;
        case WM_QUERYDRAGICON:
            SetMessageResult(reinterpret_cast<LRESULT>(m_hIcon));
            return TRUE;
    }
    return CStandardDialog::DialogProc(message, wParam, lParam);
}
