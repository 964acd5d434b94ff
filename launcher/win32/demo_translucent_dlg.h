// The launcher's main window: the skin with Play, Close and Minimise, over which the server panel
// floats. Play runs the update worker; Close quits, or offers to cancel a running patch. A
// context menu (right click on the window or its panel, the Menu key, Shift+F10) opens the
// player's settings, the repair when the site offers one, and pauses or resumes an update. The
// worker's changes arrive as posted messages.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "launcher_session.h"
#include "launcher_settings.h"
#include "menu_entries.h"
#include "translucent_button.h"
#include "translucent_dialog.h"
#include "win32_update_ui.h"
#include "worker_question.h"

class CProgressExDlg;
class InstanceMutex;

class CDemoTranslucentDlg : public CTranslucentDialog {
public:
    // What the modal run answers once the game client has started (apart from IDOK, IDCANCEL
    // and the other answers of a dialog).
    static constexpr INT_PTR kClientStarted = 0x2A01;
    // The menu's commands: kMenuFirstCommand + the entry's place in MenuEntry.
    static constexpr UINT kMenuFirstCommand = 1101;

    CDemoTranslucentDlg(UINT imageId, LPCWSTR type, LauncherSettings settings,
                        InstanceMutex* instance = nullptr, HMODULE module = nullptr,
                        HWND parent = nullptr);
    ~CDemoTranslucentDlg() override;

    CProgressExDlg* Panel() const;

    void OnPlay();
    void OnQuit();
    void OnMinimize();
    // Another launcher was started on this game folder: show this one instead.
    void BringToFront();

protected:
    CStandardDialog* CreateStandardDialog() override;
    void DoDataExchange() override;
    void OnInitChildren() override;
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The menu at `screen`, or at the focused control for the keyboard ((-1, -1)).
    void ShowContextMenu(POINT screen);
    void OnMenuEntry(MenuEntry entry);
    void OpenSettings();
    void StartRepair();
    // Offers the repair once the game folder has taken delivery data from the site.
    void OfferRepair();
    // A run has ended and its thread has stopped.
    void OnWorkerFinished(FlowResult result);
    void OnWorkerPlayEnabled(bool enabled);
    // The client has started: the launcher ends.
    void EndAfterLaunch();
    // What the worker's messages ask for.
    bool OnWorkerMessage(UINT message, WPARAM wParam, LPARAM lParam);

    std::function<void(FlowResult)> FinishedHandler();
    PostToFace Poster();

    LauncherSettings m_settings;
    InstanceMutex* m_pInstance;
    HICON m_hIcon = nullptr;
    bool m_bRepairOffered = false;
    bool m_bShownOnce = false;
    CTranslucentButton m_btnPlay;
    CTranslucentButton m_btnQuit;
    CTranslucentButton m_btnMinimize;
    Win32UpdateUi m_ui;
    // Last member: it stops and waits for a run before the rest goes.
    LauncherSession m_session;
};
