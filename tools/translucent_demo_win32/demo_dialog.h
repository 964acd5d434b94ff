// The demo's skinned window: Play, Minimise and Close buttons and an image progress bar over a
// skin with transparent corners, a hole and a half-transparent patch.
#pragma once

#include "translucent_button.h"
#include "translucent_dialog.h"
#include "translucent_progress_bar.h"

class DemoPanel;

class DemoDialog : public CTranslucentDialog {
public:
    DemoDialog();

    // Moves the image progress bar on by 10 (from the end back to 0).
    void Step();
    // Writes where the skin's parts and the controls are on the screen, then "ready".
    void LogLayout();

protected:
    CStandardDialog* CreateStandardDialog() override;
    void DoDataExchange() override;
    void OnInitChildren() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    DemoPanel* Panel() const;

    CTranslucentButton m_btnPlay;
    CTranslucentButton m_btnMinimise;
    CTranslucentButton m_btnClose;
    CTranslucentProgressBar m_progress;
};
