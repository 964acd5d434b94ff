// The player's settings in a dialog of their own: the download speed limit (KB/s, 0 for none)
// and the program put in front of client.exe. Save keeps what was entered, Cancel nothing.
#pragma once

#include <windows.h>

#include "dialog.h"
#include "player_settings.h"

class CSettingsDialog : public CDialog {
public:
    CSettingsDialog(const PlayerSettings& settings, HWND owner);
    ~CSettingsDialog() override;

    // What Save took (the settings given, after Cancel).
    const PlayerSettings& Result() const { return m_result; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Browse();

    PlayerSettings m_result;
    HFONT m_font = nullptr;
};
