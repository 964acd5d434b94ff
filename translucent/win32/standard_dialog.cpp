#include "standard_dialog.h"

#include "translucent_dialog.h"

CStandardDialog::CStandardDialog(UINT templateId, COLORREF colorKey, CTranslucentDialog* parent)
    : CDialog(templateId, nullptr), m_pOwner(parent), m_colorKey(colorKey) {}

CStandardDialog::~CStandardDialog() {
    if (m_hWnd) DestroyWindow(m_hWnd);
    if (m_keyBrush) DeleteObject(m_keyBrush);
}

bool CStandardDialog::Create() {
    m_hParent = m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr;
    return CDialog::Create();
}

BOOL CStandardDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_keyBrush) m_keyBrush = CreateSolidBrush(m_colorKey);
    SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(m_hWnd, m_colorKey, 0, LWA_COLORKEY);
    return TRUE;
}

void CStandardDialog::CloseOwner() {
    // For an owned pop-up, the parent is its owner: the translucent dialog.
    if (HWND owner = GetParent(m_hWnd)) SendMessageW(owner, WM_CLOSE, 0, 0);
}

void CStandardDialog::OnOK() {
    CloseOwner();
    CDialog::OnOK();
}

void CStandardDialog::OnCancel() {
    CloseOwner();
    CDialog::OnCancel();
}

void CStandardDialog::EndDialog(INT_PTR result) {
    CloseOwner();
    CDialog::EndDialog(result);
}

INT_PTR CStandardDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORDLG) return reinterpret_cast<INT_PTR>(m_keyBrush);
    return CDialog::DialogProc(message, wParam, lParam);
}
