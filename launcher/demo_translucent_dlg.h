// The launcher's main window: the skin with Play, Close and Minimise, over which the server panel
// floats. Play runs the update worker; Close quits, or offers to cancel a running patch. A
// context menu (right click on the window or its panel, the Menu key, Shift+F10) opens the
// player's settings, the repair when the site offers one, and pauses or resumes an update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "launcher_session.h"
#include "launcher_settings.h"
#include "menu_entries.h"
#include "player_settings.h"
#include "qt_update_ui.h"
#include "translucent_button.h"
#include "translucent_dialog.h"

class CProgressExDlg;
class QMenu;

class CDemoTranslucentDlg : public CTranslucentDialog {
    Q_OBJECT
public:
    // What the modal run answers once the game client has started.
    static constexpr int kClientStarted = 2;

    CDemoTranslucentDlg(int imageId, const char* type, LauncherSettings settings,
                        QWidget* parent = nullptr);
    ~CDemoTranslucentDlg() override;

    CTranslucentButton& PlayButton() { return m_btnPlay; }
    CTranslucentButton& QuitButton() { return m_btnQuit; }
    CTranslucentButton& MinimizeButton() { return m_btnMinimize; }
    CProgressExDlg* Panel() const;
    bool WorkerRunning() const { return m_session.Updating(); }

    void OnPlay();
    void OnQuit();
    void OnMinimize();
    // The client has started: the launcher ends.
    void EndAfterLaunch();
    // The worker asks for Play to be enabled or disabled.
    void OnWorkerPlayEnabled(bool enabled);
    // Another launcher was started on this game folder: show this one instead.
    void BringToFront();

    // The context menu as it stands now (the caller owns it), with the entries of MenuEntries().
    QMenu* CreateContextMenu();
    void ShowContextMenu(const QPoint& globalPos);
    // Opens the settings dialog; saved settings take effect at once (the limit also for the
    // downloads running, the runner from the next Play).
    void OpenSettings();
    // The player pauses or resumes the running update's download.
    void PauseDownload();
    void ResumeDownload();
    bool DownloadPaused() const { return m_session.Paused(); }
    // The repair of the game files, when the site offers one: an empty action hides the entry.
    void SetRepairAction(std::function<void()> action) { m_repair = std::move(action); }
    // Checks the game files against the installed version's manifest; when some do not hold,
    // asks with the size to download and, on Yes, fetches only what is bad. Play waits meanwhile.
    void StartRepair();
    const PlayerSettings& Player() const { return m_session.Player(); }

protected:
    CStandardDialog* CreateStandardDialog() override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void OnInitChildren() override;

private:
    // The player chose an entry of the window's menu.
    void OnMenuEntry(MenuEntry entry);
    // A run has ended and its thread has stopped.
    void OnWorkerFinished(FlowResult result);

    // The worker's end, told on its thread, handled on this one.
    std::function<void(FlowResult)> FinishedHandler();
    // Offers the repair once the game folder has taken delivery data from the site.
    void OfferRepair();
    // Asked on the worker thread: the question before a repair, answered on this thread.
    bool AskRepair(std::uint64_t downloadBytes, std::size_t files);
    // Shift+F10 opens the context menu on `widget`'s window, as the Menu key does.
    void AddMenuShortcut(QWidget* widget);

    LauncherSettings m_settings;
    std::function<void()> m_repair;
    bool m_bShownOnce = false;
    CTranslucentButton m_btnPlay;
    CTranslucentButton m_btnQuit;
    CTranslucentButton m_btnMinimize;
    QtUpdateUi m_ui{this};
    // Last member: it stops and waits for a run before the rest goes.
    LauncherSession m_session;
};
