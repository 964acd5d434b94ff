#include "translucent_dialog.h"

#include <algorithm>
#include <cstring>

#include "centred_origin.h"
#include "image_resources.h"
#include "standard_dialog.h"

namespace {

// Posted when the dialog is shown: the companion is shown again once its owner is on the screen.
const UINT kShowCompanion = RegisterWindowMessageW(L"CTranslucentDialog.ShowCompanion");

}  // namespace

CTranslucentDialog::CTranslucentDialog(UINT templateId, UINT imageId, LPCWSTR type, HMODULE module,
                                       HWND parent)
    : CDialog(templateId, parent), m_background(LoadImageFromResource(imageId, type, module)) {}

CTranslucentDialog::CTranslucentDialog(UINT templateId, const std::wstring& imageFile, HWND parent)
    : CDialog(templateId, parent), m_background(LoadImageFromFile(imageFile)) {}

CTranslucentDialog::~CTranslucentDialog() {
    for (CTranslucentWnd* element : m_children) {
        element->m_pRenderListener = nullptr;
        element->m_pDialog = nullptr;
    }
    m_children.clear();
    // The window goes while this dialog can still answer its messages; the companion's window
    // goes with it (owned windows are destroyed with their owner).
    if (m_hWnd) DestroyWindow(m_hWnd);
}

void CTranslucentDialog::OnCreate() {
    RECT window{};
    GetWindowRect(m_hWnd, &window);
    int x = window.left;
    int y = window.top;
    const int width = m_background.width;
    const int height = m_background.height;
    if (m_bCenterAligned) {
        // Centred with the caption and frame of the template's style, which go below: the window
        // sits above and left of the exact centre by half of what they add.
        RECT framed{0, 0, width, height};
        AdjustWindowRect(&framed, static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_STYLE)), FALSE);
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const PixelPoint origin = CentredOrigin(
            PixelRect{work.left, work.top, work.right - work.left, work.bottom - work.top},
            framed.right - framed.left, framed.bottom - framed.top);
        x = origin.x;
        y = origin.y;
    }

    m_pStandardDlg.reset(CreateStandardDialog());
    if (m_pStandardDlg && m_pStandardDlg->Create())
        ShowWindow(m_pStandardDlg->GetSafeHwnd(), SW_SHOW);

    const LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_CAPTION)) | WS_POPUP);
    MoveWindow(m_hWnd, x, y, width, height, TRUE);
}

BOOL CTranslucentDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    DoDataExchange();
    m_blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    OnInitChildren();
    UpdateView();
    return TRUE;
}

void CTranslucentDialog::AddChildElement(CTranslucentWnd* element) {
    if (element->m_pDialog && element->m_pDialog != this)
        element->m_pDialog->ForgetElement(element);
    element->m_pRenderListener = this;
    element->m_pDialog = this;
    m_children.push_back(element);
}

void CTranslucentDialog::RemoveChildElement(CTranslucentWnd* element) {
    element->m_pRenderListener = nullptr;
    const auto found = std::find(m_children.begin(), m_children.end(), element);
    if (found != m_children.end()) m_children.erase(found);
    if (std::find(m_children.begin(), m_children.end(), element) == m_children.end())
        element->m_pDialog = nullptr;
}

void CTranslucentDialog::ForgetElement(CTranslucentWnd* element) {
    m_children.erase(std::remove(m_children.begin(), m_children.end(), element), m_children.end());
}

void CTranslucentDialog::BeginBatchUpdate() {
    if (m_bBatchUpdate) EndBatchUpdate();
    m_bBatchUpdate = true;
}

void CTranslucentDialog::EndBatchUpdate() {
    if (!m_bBatchUpdate) return;
    UpdateView();
    m_bBatchUpdate = false;
}

void CTranslucentDialog::OnRenderRequest(CTranslucentWnd*) {
    if (!m_bBatchUpdate) UpdateView();
}

void CTranslucentDialog::UpdateView() {
    ++m_nRenderPasses;
    const int width = m_background.width;
    const int height = m_background.height;
    if (!m_hWnd) return;
    const LONG_PTR exStyle = GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
    if (!(exStyle & WS_EX_LAYERED)) SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);

    HDC screen = GetDC(m_hWnd);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top, as the composed picture keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * 4 * static_cast<DWORD>(height);
    void* bits = nullptr;
    HBITMAP dib = width > 0 && height > 0
                      ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                      : nullptr;
    if (!dib || !bits) {
        if (dib) DeleteObject(dib);
        DeleteDC(memory);
        ReleaseDC(m_hWnd, screen);
        m_composed = BitmapImage{};
        return;
    }
    const std::size_t count = static_cast<std::size_t>(width) * height;
    std::memset(bits, 0, count * 4);
    HGDIOBJ previous = SelectObject(memory, dib);

    Canvas canvas{static_cast<std::uint32_t*>(bits), width, height};
    DrawImage(canvas, m_background, RECT{0, 0, width, height});
    for (CTranslucentWnd* element : m_children)
        if (element->m_bVisible) element->Render(canvas);
    m_composed.width = width;
    m_composed.height = height;
    m_composed.pixels.assign(canvas.pixels, canvas.pixels + count);

    // The window keeps its place (no destination point): a pass never moves it.
    SIZE size{width, height};
    POINT source{0, 0};
    UpdateLayeredWindow(m_hWnd, screen, nullptr, &size, memory, &source, 0, &m_blend, ULW_ALPHA);

    SelectObject(memory, previous);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(m_hWnd, screen);
}

bool CTranslucentDialog::PreTranslateMessage(MSG* msg) {
    if (m_pStandardDlg && m_pStandardDlg->PreTranslateMessage(msg)) return true;
    return CDialog::PreTranslateMessage(msg);
}

INT_PTR CTranslucentDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnCreate();
            return CDialog::DialogProc(message, wParam, lParam);
        case WM_ERASEBKGND:
            SetMessageResult(TRUE);
            return TRUE;
        case WM_DRAWITEM:  // the elements are drawn by the render pass
            SetMessageResult(TRUE);
            return TRUE;
        case WM_MOVE:
            if (m_pStandardDlg && m_pStandardDlg->GetSafeHwnd())
                SetWindowPos(m_pStandardDlg->GetSafeHwnd(), nullptr,
                             static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)),
                             0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return FALSE;
        case WM_SIZE:
            if (m_pStandardDlg && m_pStandardDlg->GetSafeHwnd())
                SetWindowPos(m_pStandardDlg->GetSafeHwnd(), nullptr, 0, 0, LOWORD(lParam),
                             HIWORD(lParam), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return FALSE;
        case WM_SHOWWINDOW:
            if (wParam && m_pStandardDlg) PostMessageW(m_hWnd, kShowCompanion, 0, 0);
            return FALSE;
        case WM_LBUTTONDOWN:
            // A press that reaches the dialog itself landed on the skin between the elements.
            if (m_bDraggable) SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
            return FALSE;
        default:
            if (message == kShowCompanion && m_pStandardDlg) {
                // An X11 window manager that meets an owned window before its owner is mapped
                // does not keep it above the owner (Wine): shown anew, it is.
                HWND companion = m_pStandardDlg->GetSafeHwnd();
                if (companion && IsWindowVisible(companion) && IsWindowVisible(m_hWnd)) {
                    ShowWindow(companion, SW_HIDE);
                    ShowWindow(companion, SW_SHOWNA);
                }
                return TRUE;
            }
            return CDialog::DialogProc(message, wParam, lParam);
    }
}
