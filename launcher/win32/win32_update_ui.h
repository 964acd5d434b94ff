// The update worker's view of the launcher windows: every change is posted to the main window,
// so the worker never waits for the user and never touches a window itself.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "flow/update_ui.h"
#include "status_log.h"

class Win32UpdateUi : public UpdateUi {
public:
    // The window the changes go to; null: they are dropped (the window is gone).
    void SetWindow(HWND window) { m_window.store(window); }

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
    std::atomic<HWND> m_window{nullptr};
    StatusLog m_log;
};
