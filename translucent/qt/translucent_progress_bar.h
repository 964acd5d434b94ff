#pragma once

#include "caption_style.h"
#include "progress_range.h"
#include "translucent_wnd.h"

// An image progress bar: a track image and, over it, the left part of a fill image in proportion
// to the position within the range, with the caption centred on top. Images are cropped to the
// element's size, never scaled. Every change of position asks for a render pass.
class CTranslucentProgressBar : public CTranslucentWnd {
    Q_OBJECT
public:
    enum Slot { kBackground = 0, kForeground = 1, kSlotCount };

    explicit CTranslucentProgressBar(QWidget* parent = nullptr);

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
    bool SetBackgroundImage(int id, const char* type);
    bool SetBackgroundImage(const QString& file);
    bool SetForegroundImage(int id, const char* type);
    bool SetForegroundImage(const QString& file);

    void SetTextColor(const QColor& color) { m_caption.SetTextColor(color); }
    void SetFont(const QFont& font) { m_caption.SetFont(font); }
    void SetTextAlign(Qt::Alignment align) { m_caption.SetTextAlign(align); }

    // How many pixels of the fill image show at the element's current width: none at the lower
    // end or in an empty range, the whole width at the upper end, whole pixels in between.
    int FillWidth() const;

    void Render(QPainter& painter) override;

private:
    bool StoreImage(int slot, QImage image);
    // Asks for a pass when the range says the bar changed; answers that.
    bool Redraw(bool changed);

    ProgressRange m_range;
    CaptionStyle m_caption;
};
