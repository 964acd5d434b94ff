#pragma once

#include <string>

#include "caption_style.h"
#include "progress_range.h"
#include "translucent_wnd.h"

// An image progress bar: a track image and, over it, the left part of a fill image in proportion
// to the position within the range, with the caption centred on top. Images are cropped to the
// element's size, never scaled. Every change of position asks for a render pass. Its control
// (a static control, made owner-drawn) also answers the standard progress bar's messages
// (PBM_SETRANGE32, PBM_GETRANGE, PBM_SETPOS, PBM_GETPOS, PBM_DELTAPOS, PBM_SETSTEP, PBM_STEPIT), so
// another thread can drive it by SendMessage.
class CTranslucentProgressBar : public CTranslucentWnd {
public:
    enum Slot { kBackground = 0, kForeground = 1, kSlotCount };

    CTranslucentProgressBar();

    // The range is [smaller, larger] of the two; a position outside it moves to the nearer end
    // (and asks for a pass), one inside it is left alone.
    void SetRange(int a, int b);
    void GetRange(int& lower, int& upper) const;
    // Refuses a position outside the range; otherwise stores it and asks for a pass.
    bool SetPos(int pos);
    int GetPos() const { return m_range.Pos(); }
    // Moves by delta, stopping at the ends; a delta of 0 does nothing.
    void OffsetPos(int delta);
    // Refuses 0.
    bool SetStep(int step);
    int GetStep() const { return m_range.Step(); }
    // Moves by one step, stopping at the ends.
    void StepIt();

    // Track and fill images; answer whether a picture was loaded. No pass is requested.
    bool SetBackgroundImage(UINT id, LPCWSTR type, HMODULE module = nullptr);
    bool SetBackgroundImage(const std::wstring& file);
    bool SetForegroundImage(UINT id, LPCWSTR type, HMODULE module = nullptr);
    bool SetForegroundImage(const std::wstring& file);

    void SetTextColor(COLORREF color) { m_caption.SetTextColor(color); }
    void SetFont(const std::wstring& family, double points, int weight = FW_NORMAL) {
        m_caption.SetFont(family, points, weight);
    }
    void SetTextAlign(UINT format) { m_caption.SetTextAlign(format); }

    // How many pixels of the fill image show at the element's current width.
    int FillWidth() const;

    void Render(Canvas& canvas) override;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool StoreImage(int slot, BitmapImage image);
    bool Redraw(bool changed);

    ProgressRange m_range;
    CaptionStyle m_caption;
};
