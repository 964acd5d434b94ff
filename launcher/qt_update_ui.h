// The update worker's view of the launcher windows: every change is queued to the GUI thread,
// so the worker never waits for the user.
#pragma once

#include <QPointer>
#include <string>

#include "flow/update_ui.h"
#include "status_log.h"

class CDemoTranslucentDlg;

class QtUpdateUi : public UpdateUi {
public:
    explicit QtUpdateUi(CDemoTranslucentDlg* window) : m_window(window) {}

    void SetStatusText(const std::string& utf8) override;
    // The sentence on the status line, the technical text in its tooltip; both in the log.
    void SetFailureText(const std::string& sentence, const std::string& detail) override;
    void SetProgressRange(int upper) override;
    void SetProgressPos(int pos) override;
    void SetPlayEnabled(bool enabled) override;
    void SetCloseCaption(const std::string& utf8) override;
    void ShowMessage(const std::string& utf8) override;
    void ClientStarted() override;

private:
    template <typename F>
    void Post(F&& change);
    QPointer<CDemoTranslucentDlg> m_window;
    StatusLog m_log;
};
