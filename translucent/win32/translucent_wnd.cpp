#include "translucent_wnd.h"

#include <commctrl.h>

#include "render_listener.h"
#include "translucent_dialog.h"

CTranslucentWnd::CTranslucentWnd() = default;

CTranslucentWnd::~CTranslucentWnd() {
    if (m_pDialog) m_pDialog->ForgetElement(this);
    if (m_hWnd) RemoveWindowSubclass(m_hWnd, SubclassProc, 0);
}

bool CTranslucentWnd::SubclassDlgItem(UINT id, HWND parent) {
    HWND control = parent ? GetDlgItem(parent, static_cast<int>(id)) : nullptr;
    return control && SubclassWindow(control);
}

bool CTranslucentWnd::SubclassWindow(HWND control) {
    if (m_hWnd || !control) return false;
    m_hWnd = control;
    PreSubclassWindow();
    if (!SetWindowSubclass(control, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this))) {
        m_hWnd = nullptr;
        return false;
    }
    return true;
}

void CTranslucentWnd::PreSubclassWindow() {
    const LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    m_bDisabled = (style & WS_DISABLED) != 0;
    m_bVisible = (style & WS_VISIBLE) != 0;
}

void CTranslucentWnd::UpdateState() {
    NotifyRenderListener();
}

void CTranslucentWnd::DestroyImages() {
    for (BitmapImage& image : m_images) image = BitmapImage{};
}

void CTranslucentWnd::NotifyRenderListener() {
    if (m_pRenderListener) m_pRenderListener->OnRenderRequest(this);
}

BOOL CTranslucentWnd::ShowWindow(int command) {
    if (!m_hWnd) return FALSE;
    const BOOL answer = ::ShowWindow(m_hWnd, command);
    const bool visible = (GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
    if (visible != m_bVisible) {
        m_bVisible = visible;
        NotifyRenderListener();
    }
    return answer;
}

void CTranslucentWnd::SetCaption(const std::wstring& caption) {
    if (!m_hWnd || caption == GetCaption()) return;
    SetWindowTextW(m_hWnd, caption.c_str());
    NotifyRenderListener();
}

std::wstring CTranslucentWnd::GetCaption() const {
    if (!m_hWnd) return {};
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

RECT CTranslucentWnd::RectInDialog() const {
    RECT rect{};
    if (!m_hWnd) return rect;
    GetWindowRect(m_hWnd, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(m_hWnd), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

LRESULT CTranslucentWnd::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(m_hWnd, message, wParam, lParam);
}

LRESULT CTranslucentWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {  // the dialog draws the element; the control itself draws nothing
            PAINTSTRUCT paint;
            BeginPaint(m_hWnd, &paint);
            EndPaint(m_hWnd, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_NCHITTEST: {
            const LRESULT hit = Default(message, wParam, lParam);
            POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ScreenToClient(m_hWnd, &point);
            return hit == HTCLIENT && !HitTest(point) ? HTTRANSPARENT : hit;
        }
        case WM_ENABLE: {
            const LRESULT answer = Default(message, wParam, lParam);
            const bool disabled = wParam != TRUE;
            if (disabled != m_bDisabled) {
                m_bDisabled = disabled;
                UpdateState();
            }
            return answer;
        }
        default:
            return Default(message, wParam, lParam);
    }
}

LRESULT CALLBACK CTranslucentWnd::SubclassProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    auto* element = reinterpret_cast<CTranslucentWnd*>(self);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, SubclassProc, 0);
        element->m_hWnd = nullptr;
        return DefSubclassProc(window, message, wParam, lParam);
    }
    return element->WindowProc(message, wParam, lParam);
}
