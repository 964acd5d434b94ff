#pragma once

#include <windows.h>

// A dialog window made from a dialog template in the program's resources: the plain dialog that
// the translucent dialog and its companion build on. Messages reach DialogProc, which
// subclasses extend (calling this base for what they do not handle); WM_INITDIALOG runs
// OnInitDialog, IDOK and IDCANCEL (Enter, Escape, WM_CLOSE) run OnOK and OnCancel.
class CDialog {
public:
    CDialog(UINT templateId, HWND parent);
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;
    virtual ~CDialog();

    // Creates the window as a modeless dialog owned by the parent given at construction. False
    // when it already exists or cannot be made.
    bool Create();
    // Creates the window unless it exists, shows it and runs it modally (the parent, if any, is
    // disabled meanwhile); answers what EndDialog was given. The window is destroyed at the end.
    // -1 when the window cannot be made.
    INT_PTR DoModal();
    // Ends a modal run with result; a modeless dialog is hidden.
    void EndDialog(INT_PTR result);

    HWND GetSafeHwnd() const { return m_hWnd; }
    HWND GetDlgItem(int id) const { return m_hWnd ? ::GetDlgItem(m_hWnd, id) : nullptr; }
    UINT TemplateId() const { return m_nTemplateId; }

    // Offered every message of a modal run before it is dispatched; true when taken. The base
    // does the dialog's keyboard handling (IsDialogMessage).
    virtual bool PreTranslateMessage(MSG* msg);

    // The module whose dialog templates and pictures the toolkit loads (the executable unless
    // set).
    static HMODULE ResourceModule();
    static void SetResourceModule(HMODULE module);

protected:
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Answers TRUE for a message it handled (its result set by SetMessageResult where one is
    // needed), FALSE to leave it to the default dialog handling.
    virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);
    void SetMessageResult(LRESULT result);

    HWND m_hWnd = nullptr;
    HWND m_hParent = nullptr;

private:
    static INT_PTR CALLBACK Thunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_nTemplateId;
    bool m_bModal = false;
    bool m_bEnded = false;
    INT_PTR m_nResult = 0;
};
