#pragma once

#include <windows.h>

#include <string>

#include "canvas.h"

// How an element draws its caption: 12-point Arial (or the face the system puts in its place),
// opaque black, centred both ways in the element's rectangle, grey-scale anti-aliased into the
// composed picture at 96 dots per inch.
class CaptionStyle {
public:
    void SetTextColor(COLORREF color) { m_color = color; }
    // family, size in points, weight (FW_NORMAL, FW_BOLD, ...).
    void SetFont(const std::wstring& family, double points, int weight = FW_NORMAL);
    // DrawText's alignment flags (DT_CENTER, DT_VCENTER, DT_LEFT, ...); DT_SINGLELINE is implied.
    void SetTextAlign(UINT format) { m_format = format; }

    COLORREF TextColor() const { return m_color; }
    const std::wstring& FontFamily() const { return m_family; }
    double FontPoints() const { return m_points; }

    // Draws text inside box, clipped to it; an empty text draws nothing.
    void Draw(Canvas& canvas, const RECT& box, const std::wstring& text) const;

private:
    std::wstring m_family = L"Arial";
    double m_points = 12.0;
    int m_weight = FW_NORMAL;
    COLORREF m_color = RGB(0, 0, 0);
    UINT m_format = DT_CENTER | DT_VCENTER;
};
