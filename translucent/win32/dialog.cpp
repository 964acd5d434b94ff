/*
 * Ties a C++ object to a dialog window and runs it modeless or in a message loop of its own. Thunk
 * receives the window's messages, finds the object through DWLP_USER and hands them to the virtual
 * DialogProc. m_hWnd is the shared sign of life: Thunk sets it at WM_INITDIALOG and clears it at
 * WM_NCDESTROY, and the other methods test it.
 */
#include "dialog.h"

namespace {
HMODULE g_resourceModule = nullptr;
}

HMODULE CDialog::ResourceModule() {
    return g_resourceModule ? g_resourceModule : GetModuleHandleW(nullptr);
}

void CDialog::SetResourceModule(HMODULE module) {
    g_resourceModule = module;
}

CDialog::CDialog(UINT templateId, HWND parent) : m_hParent(parent), m_nTemplateId(templateId) {}

CDialog::~CDialog() {
    // The subclass part is already gone here, so messages sent during destruction reach only this
    // class's DialogProc.
    if (m_hWnd) DestroyWindow(m_hWnd);
}

bool CDialog::Create() {
    if (m_hWnd) return false;
    // The returned handle is not needed: Thunk has stored it in m_hWnd before this call returns.
    CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(m_nTemplateId), m_hParent, Thunk,
                       reinterpret_cast<LPARAM>(this));
    return m_hWnd != nullptr;
}

INT_PTR CDialog::DoModal() {
    if (!m_hWnd && !Create()) return -1;
    // A parent that was already disabled, say by an outer modal run, must not be enabled at the
    // end of this one.
    const bool disableParent = m_hParent && IsWindowEnabled(m_hParent);
    if (disableParent) EnableWindow(m_hParent, FALSE);
    m_bModal = true;
    m_bEnded = false;
    ShowWindow(m_hWnd, SW_SHOW);
    MSG msg;
    while (!m_bEnded && m_hWnd) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {  // the program is ending: the quit belongs to the outer loop
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    m_bModal = false;
    // Before the window goes: with its owner still disabled, Windows would activate some other
    // window instead.
    if (disableParent) EnableWindow(m_hParent, TRUE);
    if (m_hWnd) DestroyWindow(m_hWnd);
    return m_nResult;
}

void CDialog::EndDialog(INT_PTR result) {
    m_nResult = result;
    if (m_bModal)
        m_bEnded = true;
    else if (m_hWnd)
        ShowWindow(m_hWnd, SW_HIDE);
}

bool CDialog::PreTranslateMessage(MSG* msg) {
    return m_hWnd && IsDialogMessageW(m_hWnd, msg);
}

INT_PTR CDialog::DialogProc(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                OnOK();
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                OnCancel();
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

void CDialog::SetMessageResult(LRESULT result) {
    SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
}

INT_PTR CALLBACK CDialog::Thunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->m_hWnd = window;
    }
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no object is attached
    // yet.
    if (!dialog) return FALSE;
    const INT_PTR answer = dialog->DialogProc(message, wParam, lParam);
    // The window's last message. DialogProc has run first and could still use m_hWnd; it must not
    // delete the object here, as the fields are written afterwards.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        dialog->m_hWnd = nullptr;
        dialog->m_bEnded = true;
    }
    return answer;
}
