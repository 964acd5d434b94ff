// The one narrow way the update worker reaches the windows (or a console, or a test).
// Every call comes from the worker thread and must not wait for the user: a GUI implements
// each one by queueing the change to its own thread.
#pragma once

#include <string>

class UpdateUi {
public:
    virtual ~UpdateUi() = default;

    virtual void SetStatusText(const std::string& utf8) = 0;  // the status line
    // A run failed: `sentence` (the player's words) on the status line, `detail` (the technical
    // text) where the player can look it up. A face without a tooltip shows both.
    virtual void SetFailureText(const std::string& sentence, const std::string& detail) {
        SetStatusText(detail.empty() ? sentence : sentence + " (" + detail + ")");
    }
    virtual void SetProgressRange(int upper) = 0;  // lower end is always 0
    virtual void SetProgressPos(int pos) = 0;
    virtual void SetPlayEnabled(bool enabled) = 0;
    virtual void SetCloseCaption(const std::string& utf8) = 0;
    virtual void ShowMessage(const std::string& utf8) = 0;  // a message box with an OK button
    // The game client has started: the launcher ends now, with exit code 1.
    virtual void ClientStarted() = 0;
};
