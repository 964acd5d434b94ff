#include "translucent_button.h"

#include <commctrl.h>
#include <windowsx.h>

#include "image_resources.h"

CTranslucentButton::CTranslucentButton() {
    m_images.resize(kSlotCount);
}

bool CTranslucentButton::LoadStateImages(const UINT ids[kSlotCount], LPCWSTR type, HMODULE module) {
    DestroyImages();
    m_nCurrImage = -1;
    if (ids[kNormal] == 0) return false;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (ids[slot] != 0) m_images[slot] = LoadImageFromResource(ids[slot], type, module);
    return FinishLoading();
}

bool CTranslucentButton::LoadStateImagesFromFiles(
    const std::array<std::wstring, kSlotCount>& files) {
    DestroyImages();
    m_nCurrImage = -1;
    if (files[kNormal].empty()) return false;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (!files[slot].empty()) m_images[slot] = LoadImageFromFile(files[slot]);
    return FinishLoading();
}

bool CTranslucentButton::FinishLoading() {
    if (m_images[kNormal].IsEmpty()) {
        DestroyImages();
        return false;
    }
    m_nCurrImage = kNormal;
    if (m_hWnd)
        SetWindowPos(m_hWnd, nullptr, 0, 0, m_images[kNormal].width, m_images[kNormal].height,
                     SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOMOVE);
    return true;
}

void CTranslucentButton::SetChecked(bool checked) {
    m_bChecked = checked;
    UpdateState();
}

void CTranslucentButton::UpdateState() {
    std::array<bool, kSlotCount> present{};
    for (int slot = 0; slot < kSlotCount; ++slot) present[slot] = !m_images[slot].IsEmpty();
    const int slot =
        button_states::ChooseSlot(present, m_bHover, m_bPressed, m_bDisabled, m_bChecked);
    if (slot == m_nCurrImage) return;
    m_nCurrImage = slot;
    NotifyRenderListener();
}

void CTranslucentButton::Render(Canvas& canvas) {
    if (m_nCurrImage < 0) return;
    const RECT box = RectInDialog();
    DrawImage(canvas, m_images[m_nCurrImage], box);
    m_caption.Draw(canvas, box, GetCaption());
}

void CTranslucentButton::PreSubclassWindow() {
    CTranslucentWnd::PreSubclassWindow();
    const LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            m_kind = Kind::CheckBox;
            break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            m_kind = Kind::RadioButton;
            break;
        default:
            m_kind = Kind::PushButton;
    }
    SetWindowLongPtrW(m_hWnd, GWL_STYLE,
                      (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
}

bool CTranslucentButton::HitTest(POINT point) const {
    if (m_nCurrImage < 0) return false;
    const BitmapImage& image = m_images[m_nCurrImage];
    RECT client{};
    GetClientRect(m_hWnd, &client);
    if (!PtInRect(&client, point) || client.right <= 0 || client.bottom <= 0) return false;
    // The image is drawn scaled to the control: the same pixel the pass drew.
    const int x = static_cast<int>(static_cast<long long>(point.x) * image.width / client.right);
    const int y = static_cast<int>(static_cast<long long>(point.y) * image.height / client.bottom);
    return image.AlphaAt(x, y) != 0;
}

LRESULT CTranslucentButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MOUSEMOVE:
            if (!m_bTracking) {
                TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, m_hWnd, 1};
                m_bTracking = _TrackMouseEvent(&track) != FALSE;
            }
            return Default(message, wParam, lParam);
        case WM_MOUSEHOVER:
            m_bHover = true;
            UpdateState();
            return 0;
        case WM_MOUSELEAVE:
            m_bHover = false;
            m_bTracking = false;
            UpdateState();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            m_bPressed = true;
            UpdateState();
            // A quick second click is one more click (an owner-drawn button would report it as
            // a double click instead).
            return Default(WM_LBUTTONDOWN, wParam, lParam);
        case WM_LBUTTONUP: {
            m_bPressed = false;
            RECT client{};
            GetClientRect(m_hWnd, &client);
            const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (PtInRect(&client, point))
                m_bChecked = button_states::CheckedAfterClick(m_kind, m_bChecked);
            else
                m_bHover = false;
            UpdateState();
            return Default(message, wParam, lParam);
        }
        case BM_GETCHECK:  // the owner-drawn control keeps no check state of its own
            return m_bChecked ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            SetChecked(wParam == BST_CHECKED);
            return 0;
        default:
            return CTranslucentWnd::WindowProc(message, wParam, lParam);
    }
}
