#pragma once

#include <windows.h>

#include "dialog.h"

class CTranslucentDialog;

// The companion of a translucent dialog: an owned pop-up dialog from its own template, kept at
// the translucent dialog's place and size, that carries ordinary controls. Its background is
// painted in the key colour, which the window system makes transparent and click-through
// (SetLayeredWindowAttributes with LWA_COLORKEY), so only its controls appear over the skin:
// every pixel of exactly the key colour vanishes, whichever control draws it. Enter or Escape in
// it closes both dialogs.
class CStandardDialog : public CDialog {
public:
    CStandardDialog(UINT templateId, COLORREF colorKey, CTranslucentDialog* parent);
    ~CStandardDialog() override;

    // Makes the window, owned by the translucent dialog (whose window must exist).
    bool Create();
    // Closes the owner, then ends this dialog with result.
    void EndDialog(INT_PTR result);

    COLORREF ColorKey() const { return m_colorKey; }
    // The solid brush of the key colour (null until the window is made): answer it to a
    // control's colour request to give the control the see-through background.
    HBRUSH KeyBrush() const { return m_keyBrush; }

protected:
    // Subclasses make or set up their controls after calling this base, which applies the key.
    BOOL OnInitDialog() override;
    // Each closes the owner first, then this dialog.
    void OnOK() override;
    void OnCancel() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CloseOwner();

    CTranslucentDialog* m_pOwner;
    COLORREF m_colorKey;
    HBRUSH m_keyBrush = nullptr;
};
