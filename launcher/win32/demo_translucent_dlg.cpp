/*
 * Runs the launcher's main window: clicks and menu commands become calls on m_session, and the
 * answers decide what the controls show. A run reports back through messages posted to this
 * window, which DialogProc passes to OnWorkerMessage, so the controls are changed on the window's
 * own thread. Texts and tasks travel as heap objects that the receiving case must take over with
 * TakeOwned. m_ui holds the window's handle from OnInitDialog until WM_DESTROY.
 */
#include "demo_translucent_dlg.h"

#include <commctrl.h>

#include <memory>
#include <string>
#include <utility>

#include "control_ids.h"
#include "flow/status_texts.h"
#include "instance_mutex.h"
#include "launcher_resources.h"
#include "launcher_texts.h"
#include "message_box.h"
#include "progress_ex_dlg.h"
#include "run_log.h"
#include "settings_dialog.h"
#include "wide_text.h"
#include "win32_gui_state.h"
#include "window_messages.h"

namespace {
constexpr UINT kPlayImages[5] = {138, 136, 139, 137, 0};
constexpr UINT kQuitImages[5] = {134, 134, 135, 142, 0};
constexpr UINT kMinimizeImages[5] = {140, 140, 141, 143, 0};
// The progress bar's colours (the classic control shows them).
constexpr COLORREF kProgressBackground = 0x00BE9270;
// A COLORREF is laid out as 0x00BBGGRR, so this is red 0xCF, green 0xBE, blue 0x8B.
constexpr COLORREF kProgressBar = 0x008BBECF;
// DialogProc recognises only the entries listed here, so a new one needs a place in this table and
// a case in OnMenuEntry.
constexpr MenuEntry kAllEntries[] = {MenuEntry::Settings, MenuEntry::ReloadLists, MenuEntry::Repair,
                                     MenuEntry::Pause, MenuEntry::Resume};

// The id must not come out as 0, which TrackPopupMenu answers when nothing was chosen, nor equal a
// button's id, which DialogProc compares first.
UINT CommandOf(MenuEntry entry) {
    return CDemoTranslucentDlg::kMenuFirstCommand + static_cast<UINT>(entry);
}
}  // namespace

// The settings are copied into m_settings and moved into m_session. Members are initialised in the
// order of their declaration, so m_settings has to be declared before m_session.
CDemoTranslucentDlg::CDemoTranslucentDlg(UINT imageId, LPCWSTR type, LauncherSettings settings,
                                         InstanceMutex* instance, HMODULE module, HWND parent)
    : CTranslucentDialog(IDD_MAIN, imageId, type, module, parent),
      m_settings(settings),
      m_pInstance(instance),
      m_session(std::move(settings), PlayerSettings::Load(), Utf8(ApplicationName())) {
    m_hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_LAUNCHER));
    OfferRepair();
}

CDemoTranslucentDlg::~CDemoTranslucentDlg() {
    m_ui.SetWindow(nullptr);
}

// The cast holds because CreateStandardDialog makes a CProgressExDlg; a null pointer stays null,
// so callers test for it.
CProgressExDlg* CDemoTranslucentDlg::Panel() const {
    return static_cast<CProgressExDlg*>(StandardDialog());
}

CStandardDialog* CDemoTranslucentDlg::CreateStandardDialog() {
    return new CProgressExDlg(this, m_settings);
}

void CDemoTranslucentDlg::DoDataExchange() {
    m_btnPlay.SubclassDlgItem(kIdPlay, m_hWnd);
    m_btnQuit.SubclassDlgItem(kIdQuit, m_hWnd);
    m_btnMinimize.SubclassDlgItem(kIdMinimize, m_hWnd);
}

BOOL CDemoTranslucentDlg::OnInitDialog() {
    // The worker's changes come here from the first run on.
    m_ui.SetWindow(m_hWnd);
    const BOOL result = CTranslucentDialog::OnInitDialog();
    // Every window of the launcher shows the icon: the taskbar's and Alt+Tab's come from here.
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    if (m_pInstance) m_pInstance->Publish(m_hWnd);
    return result;
}

void CDemoTranslucentDlg::OnInitChildren() {
    SetWindowTextW(m_hWnd, L"ZORV");
    m_btnPlay.LoadStateImages(kPlayImages, L"PNG");
    AddChildElement(&m_btnPlay);
    m_btnQuit.LoadStateImages(kQuitImages, L"PNG");
    AddChildElement(&m_btnQuit);
    m_btnMinimize.LoadStateImages(kMinimizeImages, L"PNG");
    AddChildElement(&m_btnMinimize);
    // OnQuit and OnWorkerMessage reach the bar through g_pProgress, which is taken from the panel
    // here.
    if (g_pServerPanel) g_pProgress = g_pServerPanel->ProgressBar();
    if (g_pProgress) {
        SendMessageW(g_pProgress, PBM_SETBKCOLOR, 0, kProgressBackground);
        SendMessageW(g_pProgress, PBM_SETBARCOLOR, 0, kProgressBar);
    }
}

// Captures the handle rather than the object and only posts, so it returns at once. The result
// travels in wParam, and OnWorkerMessage casts it back for OnWorkerFinished.
std::function<void(FlowResult)> CDemoTranslucentDlg::FinishedHandler() {
    const HWND window = m_hWnd;
    return [window](FlowResult result) {
        PostMessageW(window, kMsgRunFinished, static_cast<WPARAM>(result), 0);
    };
}

// Wraps a task in a heap object and posts it; the kMsgTask case takes it back and runs it on the
// window's thread.
PostToFace CDemoTranslucentDlg::Poster() {
    const HWND window = m_hWnd;
    return [window](std::function<void()> task) {
        // Not posted (the window gone): the task goes unrun, which answers No.
        PostOwned(window, kMsgTask, std::make_unique<std::function<void()>>(std::move(task)));
    };
}

void CDemoTranslucentDlg::OnPlay() {
    // A run already going makes this a no-op.
    if (m_session.Play(m_ui, FinishedHandler()) == LauncherSession::PlayOutcome::TellNoServer)
        ShowMessageBox(m_hWnd, status::kNoServer);
}

// Closes at once when the session allows it, else asks whether to cancel the run. Play is enabled
// here only if CancelConfirmed says so; otherwise it stays as it is until the worker's own
// messages change it.
void CDemoTranslucentDlg::OnQuit() {
    if (m_session.Close() == play_controls::CloseStep::CloseNow) {
        EndDialog(IDOK);
        return;
    }
    // The client may start while this question is open: EndAfterLaunch then closes the box as a
    // No, and nothing is cancelled.
    if (!ShowMessageBox(m_hWnd, status::kAskCancel, MessageIcon::Question, true)) return;
    if (m_session.CancelConfirmed()) EnableWindow(m_btnPlay.GetSafeHwnd(), TRUE);
    if (g_pProgress) SendMessageW(g_pProgress, PBM_SETPOS, 0, 0);
}

void CDemoTranslucentDlg::OnMinimize() {
    ShowWindow(m_hWnd, SW_MINIMIZE);
}

void CDemoTranslucentDlg::BringToFront() {
    RunLog::Write("một trình khởi động khác yêu cầu đưa cửa sổ lên trước");
    // SetForegroundWindow does not restore a minimised window, so that comes first.
    if (IsIconic(m_hWnd)) ShowWindow(m_hWnd, SW_RESTORE);
    SetForegroundWindow(m_hWnd);
    // The panel is a window of its own and is raised separately, without activation, so the focus
    // stays with the main window.
    if (Panel() && Panel()->GetSafeHwnd())
        SetWindowPos(Panel()->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CDemoTranslucentDlg::ShowContextMenu(POINT screen) {
    // Windows sends -1, -1 when the menu is asked for with the keyboard.
    if (screen.x == -1 && screen.y == -1) {
        // From the keyboard: at the middle of the focused control, or of the window.
        HWND at = GetFocus();
        // A focus outside both the main window and the panel gives no useful place, so the main
        // window stands in.
        if (!at || (at != m_hWnd && !IsChild(m_hWnd, at) &&
                    !(Panel() && IsChild(Panel()->GetSafeHwnd(), at))))
            at = m_hWnd;
        RECT rect{};
        GetWindowRect(at, &rect);
        screen = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    const HMENU menu = CreatePopupMenu();
    if (!menu) return;
    // Without a panel there is nowhere to show lists, so they count as present and the state does
    // not call for a reload.
    const MenuState state = m_session.Menu(!Panel() || Panel()->HaveLists(), m_bRepairOffered);
    for (const OfferedEntry& offered : MenuEntries(state)) {
        if (offered.separatorBefore) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING | (offered.enabled ? MF_ENABLED : MF_GRAYED),
                    CommandOf(offered.entry), Wide(offered.text).c_str());
    }
    // The menu belongs to whichever of the two windows is active (a server choice that was
    // clicked makes the panel so): its owner must be in front for the menu to stay open and to
    // close on a click elsewhere.
    const HWND panel = Panel() ? Panel()->GetSafeHwnd() : nullptr;
    const HWND owner = panel && GetActiveWindow() == panel ? panel : m_hWnd;
    SetForegroundWindow(owner);
    // TPM_RETURNCMD makes the call answer the chosen id, and TPM_NONOTIFY keeps the menu's
    // notifications from the owner, which may be the panel.
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                         screen.x, screen.y, 0, owner, nullptr));
    DestroyMenu(menu);

    // Sent to the main window whichever window owned the menu, as its DialogProc handles the
    // commands. Posting lets this method finish before the entry is carried out.
    if (chosen) PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

// The offer is worked out afresh because a run may have started or ended between the menu's
// opening and the arrival of its command.
void CDemoTranslucentDlg::OnMenuEntry(MenuEntry entry) {
    // Only what the menu offers now is done, however the command came.
    const MenuState state = m_session.Menu(!Panel() || Panel()->HaveLists(), m_bRepairOffered);
    bool offered = false;
    for (const OfferedEntry& e : MenuEntries(state))
        if (e.entry == entry && e.enabled) offered = true;
    if (!offered) return;
    switch (entry) {
        case MenuEntry::Settings:
            OpenSettings();
            break;
        case MenuEntry::ReloadLists:
            if (!m_session.Updating() && Panel()) Panel()->ReloadLists();
            break;
        case MenuEntry::Repair:
            RunLog::Write("menu: kiểm tra và sửa tập tin game");
            StartRepair();
            break;
        case MenuEntry::Pause:
            m_session.Pause();
            break;
        case MenuEntry::Resume:
            m_session.Resume();
            break;
    }
}

// The dialog is given the session's current settings, and its result reaches the session only
// after OK.
void CDemoTranslucentDlg::OpenSettings() {
    CSettingsDialog dialog(m_session.Player(), m_hWnd);
    if (dialog.DoModal() != IDOK) return;
    if (!m_session.SaveAndApply(dialog.Result()))
        ShowMessageBox(m_hWnd, texts::kSettingsNotSaved, MessageIcon::Stop);
}

// The question is asked in the middle of the run: the session calls `ask` with the size and file
// count, and AskFromWorker posts the box to this window and waits for the answer. The closure
// refers to the session's worker, so the session must outlive the run.
void CDemoTranslucentDlg::StartRepair() {
    const HWND window = m_hWnd;
    const PostToFace post = Poster();
    const UpdateWorker& worker = m_session.Worker();
    const auto ask = [window, post, &worker](std::uint64_t bytes, std::size_t files) {
        const std::string text = LauncherSession::RepairQuestion(bytes, files);
        return AskFromWorker(worker, post, [window, text] {
            return ShowMessageBox(window, text, MessageIcon::Question, true);
        });
    };
    // When no repair was started, Play is left as it is.
    if (!m_session.StartRepair(m_ui, ask, FinishedHandler())) return;
    EnableWindow(m_btnPlay.GetSafeHwnd(), FALSE);  // one job on the game folder at a time
    m_btnPlay.UpdateState();
}

// The offer only ever goes from off to on: once repair has been available, the entry's flag stays
// set for the life of the window.
void CDemoTranslucentDlg::OfferRepair() {
    if (!m_bRepairOffered && m_session.RepairAvailable()) m_bRepairOffered = true;
}

// RunFinished decides whether Play comes back; when it answers false the button is left alone.
void CDemoTranslucentDlg::OnWorkerFinished(FlowResult result) {
    // The run is over: Play may start the next one (after a launch the launcher is ending).
    if (m_session.RunFinished(result)) {
        EnableWindow(m_btnPlay.GetSafeHwnd(), TRUE);
        m_btnPlay.UpdateState();
    }
    OfferRepair();  // the run may have taken the site's delivery data
}

// The session may refuse the worker's request, in which case the button keeps its state.
void CDemoTranslucentDlg::OnWorkerPlayEnabled(bool enabled) {
    // After a cancel, Play waits for the worker to have really stopped.
    if (!m_session.TakePlayEnabled(enabled)) return;
    EnableWindow(m_btnPlay.GetSafeHwnd(), enabled ? TRUE : FALSE);
    m_btnPlay.UpdateState();
}

void CDemoTranslucentDlg::EndAfterLaunch() {
    // The client runs and the launcher ends now: a question still open (Close pressed during the
    // last step) has nothing left to ask, and is closed as if answered No.
    DismissMessageBox();
    // A different code from OnQuit's IDOK, so whoever ran the dialog can tell a launch from a
    // plain close.
    EndDialog(kClientStarted);
}

// Handles each message the worker side posts, plus kMsgShown from the window itself. Where lParam
// carries an object, the case must take it exactly once.
bool CDemoTranslucentDlg::OnWorkerMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kMsgStatus: {
            // Taken before the panel is tested, so the object is released even when there is no
            // panel to show it.
            const auto change = TakeOwned<StatusChange>(lParam);
            if (g_pServerPanel) g_pServerPanel->SetStatus(change->text, change->detail);
            return true;
        }
        case kMsgProgressRange:
            // No size announced: an empty bar.
            if (g_pProgress)
                SendMessageW(g_pProgress, PBM_SETRANGE32, 0,
                             static_cast<LPARAM>(wParam > 0 ? wParam : 1));
            return true;
        case kMsgProgressPos:
            if (g_pProgress) SendMessageW(g_pProgress, PBM_SETPOS, wParam, 0);
            return true;
        case kMsgPlayEnabled:
            OnWorkerPlayEnabled(wParam != 0);
            return true;
        case kMsgCloseCaption:
            m_btnQuit.SetCaption(*TakeOwned<std::wstring>(lParam));
            return true;
        case kMsgShowMessage:
            // What TakeOwned answers lives to the end of the statement, so the text stays valid
            // for as long as the box is open.
            ShowMessageBox(m_hWnd, *TakeOwned<std::string>(lParam));
            return true;
        case kMsgClientStarted:
            EndAfterLaunch();
            return true;
        case kMsgRunFinished:
            OnWorkerFinished(static_cast<FlowResult>(wParam));
            return true;
        case kMsgTask:
            (*TakeOwned<std::function<void()>>(lParam))();
            return true;
        case kMsgShown:
            // Both windows are up: Play has the focus, and no focus mark shows until the keyboard
            // is used (one drawn on the panel's key colour would show in magenta).
            SetFocus(m_btnPlay.GetSafeHwnd());
            if (Panel() && Panel()->GetSafeHwnd()) {
                const HWND panel = Panel()->GetSafeHwnd();
                // UIS_SET with these flags hides the focus marks and the underlined letters; the
                // redraw below then wipes any already drawn.
                SendMessageW(panel, WM_UPDATEUISTATE,
                             MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
                RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            }
            return true;
    }
    return false;
}

INT_PTR CDemoTranslucentDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The worker's message numbers are tested as one range, so a new one must lie between these
    // two and have a case in OnWorkerMessage; numbers in the range do not reach the base class.
    if (message >= kMsgStatus && message <= kMsgShown)
        return OnWorkerMessage(message, wParam, lParam);
    if (message == InstanceMutex::RaiseMessage()) {
        BringToFront();
        return TRUE;
    }
    switch (message) {
        case WM_COMMAND: {
            const UINT id = LOWORD(wParam);
            // Button clicks and menu commands both carry 0 in the high word; other notifications
            // from the same controls go on to the base class.
            if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == 0) {
                switch (id) {
                    case kIdQuit:
                        OnQuit();
                        return TRUE;
                    case kIdPlay:
                        OnPlay();
                        return TRUE;
                    case kIdMinimize:
                        OnMinimize();
                        return TRUE;
                }
                for (MenuEntry entry : kAllEntries) {
                    if (id == CommandOf(entry)) {
                        OnMenuEntry(entry);
                        return TRUE;
                    }
                }
            }
            break;
        }
        case WM_CONTEXTMENU:
            // The words are signed: on a monitor left of the main one, x = -200 arrives as 0xFF38
            // and would read as 65336 without the cast. The keyboard's -1, -1 depends on it too.
            ShowContextMenu(
                {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            return TRUE;
        case WM_WINDOWPOSCHANGED: {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            // The exchange sets the flag and answers its old value, so only the first showing gets
            // through; restoring the window later does not take the focus to Play again.
            if ((pos->flags & SWP_SHOWWINDOW) && !std::exchange(m_bShownOnce, true)) {
                RunLog::Write("cửa sổ đã hiện");
                // Posted rather than handled here, so the focus is set after this position change
                // has been dealt with.
                PostMessageW(m_hWnd, kMsgShown, 0, 0);
            }
            break;
        }
        case WM_DESTROY:
            // From here on m_ui has no window to post to, so a run still going cannot address a
            // destroyed handle.
            m_ui.SetWindow(nullptr);
            break;
    }
    return CTranslucentDialog::DialogProc(message, wParam, lParam);
}
