// The demo's companion: a title, a status line, a Step button, two radio buttons and a standard
// progress bar over the skin.
#pragma once

#include <string>

#include "standard_dialog.h"

class DemoDialog;

class DemoPanel : public CStandardDialog {
public:
    explicit DemoPanel(DemoDialog* owner);
    ~DemoPanel() override;

    void SetStatus(const std::wstring& text);

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    DemoDialog* m_pOwner;
    HFONT m_titleFont = nullptr;
    HFONT m_textFont = nullptr;
};
