// The launcher's main window: the skin with Play, Close and Minimise, over which the server panel
// floats. Play runs the update worker; Close quits, or offers to cancel a running patch.
#pragma once

#include <memory>

#include "flow/update_worker.h"
#include "launcher_settings.h"
#include "qt_update_ui.h"
#include "translucent_button.h"
#include "translucent_dialog.h"

class CProgressExDlg;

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
    bool WorkerRunning() const { return m_worker->Running(); }

    void OnPlay();
    void OnQuit();
    void OnMinimize();
    // The client has started: the launcher ends.
    void EndAfterLaunch();
    // The worker asks for Play to be enabled or disabled.
    void OnWorkerPlayEnabled(bool enabled);
    // Another launcher was started on this game folder: show this one instead.
    void BringToFront();

protected:
    CStandardDialog* CreateStandardDialog() override;
    void showEvent(QShowEvent* event) override;
    void OnInitChildren() override;

private:
    // A run has ended and its thread has stopped.
    void OnWorkerFinished(FlowResult result);

    LauncherSettings m_settings;
    bool m_bCancelPending = false;
    bool m_bShownOnce = false;  // Close's "Yes" was given and the worker has not yet stopped
    CTranslucentButton m_btnPlay;
    CTranslucentButton m_btnQuit;
    CTranslucentButton m_btnMinimize;
    QtUpdateUi m_ui{this};
    // Last member: it stops and waits for a run before the rest goes.
    std::unique_ptr<UpdateWorker> m_worker;
};
