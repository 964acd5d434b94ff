#include "translucent_progress_bar.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

#include "image_resources.h"

CTranslucentProgressBar::CTranslucentProgressBar() {
    m_images.resize(kSlotCount);
}

void CTranslucentProgressBar::SetRange(int a, int b) {
    Redraw(m_range.SetRange(a, b));
}

void CTranslucentProgressBar::GetRange(int& lower, int& upper) const {
    lower = m_range.Lower();
    upper = m_range.Upper();
}

bool CTranslucentProgressBar::SetPos(int pos) {
    return Redraw(m_range.SetPos(pos));
}

void CTranslucentProgressBar::OffsetPos(int delta) {
    Redraw(m_range.OffsetPos(delta));
}

bool CTranslucentProgressBar::SetStep(int step) {
    return m_range.SetStep(step);
}

void CTranslucentProgressBar::StepIt() {
    Redraw(m_range.StepIt());
}

bool CTranslucentProgressBar::Redraw(bool changed) {
    if (changed) UpdateState();
    return changed;
}

bool CTranslucentProgressBar::StoreImage(int slot, BitmapImage image) {
    m_images[slot] = std::move(image);
    return !m_images[slot].IsEmpty();
}

bool CTranslucentProgressBar::SetBackgroundImage(UINT id, LPCWSTR type, HMODULE module) {
    return StoreImage(kBackground, LoadImageFromResource(id, type, module));
}

bool CTranslucentProgressBar::SetBackgroundImage(const std::wstring& file) {
    return StoreImage(kBackground, LoadImageFromFile(file));
}

bool CTranslucentProgressBar::SetForegroundImage(UINT id, LPCWSTR type, HMODULE module) {
    return StoreImage(kForeground, LoadImageFromResource(id, type, module));
}

bool CTranslucentProgressBar::SetForegroundImage(const std::wstring& file) {
    return StoreImage(kForeground, LoadImageFromFile(file));
}

int CTranslucentProgressBar::FillWidth() const {
    const RECT box = RectInDialog();
    return m_range.FillWidth(box.right - box.left);
}

void CTranslucentProgressBar::Render(Canvas& canvas) {
    const RECT box = RectInDialog();
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (!m_images[kBackground].IsEmpty())
        DrawImagePart(canvas, m_images[kBackground], box.left, box.top, width, height);
    const int fill = m_range.FillWidth(width);
    if (!m_images[kForeground].IsEmpty() && fill > 0)
        DrawImagePart(canvas, m_images[kForeground], box.left, box.top, fill, height);
    m_caption.Draw(canvas, box, GetCaption());
}

void CTranslucentProgressBar::PreSubclassWindow() {
    CTranslucentWnd::PreSubclassWindow();
    wchar_t className[16] = {};
    GetClassNameW(m_hWnd, className, 16);
    if (_wcsicmp(className, L"Static") == 0) {
        const LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
        SetWindowLongPtrW(m_hWnd, GWL_STYLE,
                          (style & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | SS_OWNERDRAW);
    }
}

LRESULT CTranslucentProgressBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const auto clamped = [this](long long pos) {
        return static_cast<int>(std::clamp<long long>(pos, m_range.Lower(), m_range.Upper()));
    };
    switch (message) {
        case PBM_SETRANGE32: {
            const LRESULT previous = MAKELRESULT(m_range.Lower(), m_range.Upper());
            SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
            return previous;
        }
        case PBM_GETRANGE: {
            auto* range = reinterpret_cast<PBRANGE*>(lParam);
            if (range) *range = {m_range.Lower(), m_range.Upper()};
            return wParam ? m_range.Lower() : m_range.Upper();
        }
        case PBM_SETPOS: {
            const int previous = GetPos();
            SetPos(clamped(static_cast<int>(wParam)));
            return previous;
        }
        case PBM_GETPOS:
            return GetPos();
        case PBM_DELTAPOS: {
            const int previous = GetPos();
            OffsetPos(static_cast<int>(wParam));
            return previous;
        }
        case PBM_SETSTEP: {
            const int previous = GetStep();
            SetStep(static_cast<int>(wParam));
            return previous;
        }
        case PBM_STEPIT: {
            const int previous = GetPos();
            StepIt();
            return previous;
        }
        default:
            return CTranslucentWnd::WindowProc(message, wParam, lParam);
    }
}
