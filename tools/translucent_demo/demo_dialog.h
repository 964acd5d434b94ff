#pragma once

#include "translucent_button.h"
#include "translucent_dialog.h"
#include "translucent_progress_bar.h"

class DemoPanel;

// The skinned window: Play and Close buttons and a progress bar over a rounded, shadowed skin
// with a see-through hole.
class DemoDialog : public CTranslucentDialog {
    Q_OBJECT
public:
    DemoDialog();

    // Screen points of interest, for whoever drives the demo from outside.
    void LogLayout();

protected:
    CStandardDialog* CreateStandardDialog() override;
    void OnInitChildren() override;
    void moveEvent(QMoveEvent* event) override;

private:
    DemoPanel* Panel() const;
    void Step();

    CTranslucentButton m_btnPlay;
    CTranslucentButton m_btnClose;
    CTranslucentProgressBar m_progress;
};
