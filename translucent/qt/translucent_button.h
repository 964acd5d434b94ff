#pragma once

#include <array>

#include "button_states.h"
#include "caption_style.h"
#include "translucent_wnd.h"

// An image button: one of five state images, chosen by hover, press, enable and check state,
// with the caption drawn over it. The button that has the keyboard focus shows a dotted mark
// around its image, drawn on the skin with it.
class CTranslucentButton : public CTranslucentWnd {
    Q_OBJECT
public:
    // Image slots, in the order LoadStateImages takes their ids.
    using Slot = button_states::Slot;
    static constexpr Slot kNormal = button_states::kNormal;
    static constexpr Slot kDisabled = button_states::kDisabled;
    static constexpr Slot kHover = button_states::kHover;
    static constexpr Slot kPressed = button_states::kPressed;
    static constexpr Slot kChecked = button_states::kChecked;
    static constexpr int kSlotCount = button_states::kSlotCount;
    // A push button leaves the check state cleared on every click; the other kinds flip it.
    using Kind = button_states::Kind;

    explicit CTranslucentButton(QWidget* parent = nullptr);

    // Loads the five state images of ids (slot order; 0 = no image for that state) from
    // resources of the given type and sizes the button to the normal image, keeping its position.
    // False when the normal image is missing; the button then shows nothing and keeps its size.
    // Requests no pass: the dialog renders after its children are set up.
    bool LoadStateImages(const int ids[kSlotCount], const char* type);
    // The same with five image files (an empty path = no image).
    bool LoadStateImagesFromFiles(const std::array<QString, kSlotCount>& files);

    void SetChecked(bool checked);
    bool IsChecked() const { return m_bChecked; }
    void SetKind(Kind kind) { m_kind = kind; }
    Kind GetKind() const { return m_kind; }

    // Caption look; none of these asks for a pass.
    void SetTextColor(const QColor& color) { m_caption.SetTextColor(color); }
    void SetFont(const QFont& font) { m_caption.SetFont(font); }
    void SetTextAlign(Qt::Alignment align) { m_caption.SetTextAlign(align); }
    const CaptionStyle& Caption() const { return m_caption; }

    // The slot whose image is shown, or -1 when there is none.
    int CurrentSlot() const { return m_nCurrImage; }

    // The slot shown for a state: hover outranks disabled and checked, a press shows only while
    // hovering, and an empty slot falls back to the normal image (-1 when that is empty too).
    static int ChooseSlot(const std::vector<QImage>& images, bool hover, bool pressed,
                          bool disabled, bool checked);

    // Picks the image for the current state; asks for a pass only when the shown image changes.
    void UpdateState() override;
    void Render(QPainter& painter) override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    bool m_bHover = false;    // the pointer rests on the button
    bool m_bPressed = false;  // the left button went down on it and has not come up
    bool m_bChecked = false;

private:
    bool FinishLoading();

    int m_nCurrImage = -1;
    Kind m_kind = Kind::PushButton;
    CaptionStyle m_caption;
};
