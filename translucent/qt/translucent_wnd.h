#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QRect>
#include <vector>

class IRenderListener;
class QPainter;

// An element of a translucent dialog: a real child widget (it takes the mouse and the keyboard,
// can be enabled and disabled, has a caption and reports clicks through clicked()) whose own
// painting never reaches the screen. The dialog draws it into its composed picture by calling
// Render, and the element asks for a new picture through its render listener when its look
// changes.
class CTranslucentWnd : public QAbstractButton {
    Q_OBJECT
    friend class CTranslucentDialog;

public:
    explicit CTranslucentWnd(QWidget* parent = nullptr);
    ~CTranslucentWnd() override;

    // Draws the element at RectInDialog() into the dialog's composed picture.
    virtual void Render(QPainter& painter) = 0;
    // Re-evaluates the element's look; this base version always asks for a render pass.
    virtual void UpdateState();

    // Clears every image slot; the number of slots stays.
    void DestroyImages();
    // Asks the render listener, if any, for a render pass.
    void NotifyRenderListener();

    // Changes the caption and asks for a render pass so that it shows at once. (setText changes
    // the caption too, but it shows only at the next pass.)
    void SetCaption(const QString& caption);

    // Showing or hiding the element asks for a pass when its visibility changes.
    void setVisible(bool visible) override;

    // The element's rectangle in its window's coordinates, which are the composed picture's.
    QRect RectInDialog() const;

    const std::vector<QImage>& Images() const { return m_images; }
    IRenderListener* RenderListener() const { return m_pRenderListener; }
    bool IsDisabled() const { return m_bDisabled; }
    bool IsShown() const { return m_bVisible; }

protected:
    void paintEvent(QPaintEvent*) override {}
    void changeEvent(QEvent* event) override;

    std::vector<QImage> m_images;  // state images; a null image is an empty slot
    IRenderListener* m_pRenderListener = nullptr;
    bool m_bDisabled = false;  // mirrors !isEnabled()
    bool m_bVisible = true;    // false after hide(); the dialog draws only visible elements
};
