#pragma once

#include <array>
#include <string>

#include "button_states.h"
#include "caption_style.h"
#include "translucent_wnd.h"

// An image button: one of five state images, chosen by hover, press, enable and check state,
// with the caption drawn over it. Its control is a push button (or a check box or radio button,
// which flip their check state on each click) that draws nothing itself; clicks reach the dialog
// as the standard button's BN_CLICKED. Only the pixels of the shown image that are not fully
// transparent take the mouse.
class CTranslucentButton : public CTranslucentWnd {
public:
    using Slot = button_states::Slot;
    static constexpr Slot kNormal = button_states::kNormal;
    static constexpr Slot kDisabled = button_states::kDisabled;
    static constexpr Slot kHover = button_states::kHover;
    static constexpr Slot kPressed = button_states::kPressed;
    static constexpr Slot kChecked = button_states::kChecked;
    static constexpr int kSlotCount = button_states::kSlotCount;
    using Kind = button_states::Kind;

    CTranslucentButton();

    // Loads the five state images of ids (slot order; 0 = no image for that state) from the
    // module's resources of the given type (null module: the executable) and sizes the control to
    // the normal image, keeping its position. False when the normal image is missing; the button
    // then shows nothing and keeps its size. Requests no pass: the dialog renders after its
    // children are set up.
    bool LoadStateImages(const UINT ids[kSlotCount], LPCWSTR type, HMODULE module = nullptr);
    // The same with five picture files (an empty path = no image).
    bool LoadStateImagesFromFiles(const std::array<std::wstring, kSlotCount>& files);

    void SetChecked(bool checked);
    bool IsChecked() const { return m_bChecked; }
    Kind GetKind() const { return m_kind; }

    // Caption look; none of these asks for a pass.
    void SetTextColor(COLORREF color) { m_caption.SetTextColor(color); }
    void SetFont(const std::wstring& family, double points, int weight = FW_NORMAL) {
        m_caption.SetFont(family, points, weight);
    }
    void SetTextAlign(UINT format) { m_caption.SetTextAlign(format); }
    const CaptionStyle& Caption() const { return m_caption; }

    // The slot whose image is shown, or -1 when there is none.
    int CurrentSlot() const { return m_nCurrImage; }

    // Picks the image for the current state; asks for a pass only when the shown image changes.
    void UpdateState() override;
    void Render(Canvas& canvas) override;

protected:
    // Takes the kind from the control's style, then makes the control owner-drawn, so that it
    // never draws itself.
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool HitTest(POINT point) const override;

    bool m_bHover = false;    // the pointer rests on the button
    bool m_bPressed = false;  // the left button went down on it and has not come up
    bool m_bChecked = false;
    bool m_bTracking = false;  // leave and hover tracking is armed

private:
    bool FinishLoading();

    int m_nCurrImage = -1;
    Kind m_kind = Kind::PushButton;
    CaptionStyle m_caption;
};
