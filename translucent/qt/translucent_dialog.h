#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <memory>
#include <vector>

#include "render_listener.h"
#include "translucent_wnd.h"
#include "window_drag.h"

class CStandardDialog;

// A frameless top-level dialog whose whole look is one picture with per-pixel alpha: the skin,
// with the registered elements composited over it in registration order. Pixels of alpha 0 show
// what lies beneath and let the mouse through. The dialog may own a companion (CStandardDialog)
// that floats over it at the same place and size and carries ordinary controls.
//
// Subclasses supply the companion (CreateStandardDialog) and their elements (OnInitChildren).
// Because those are virtual, construction only loads the skin: Create() builds the rest, and
// DoModal() creates when needed and runs the dialog modally.
class CTranslucentDialog : public QDialog, public IRenderListener {
    Q_OBJECT
public:
    // The skin is image imageId of the given resource type (LoadImageFromResource).
    CTranslucentDialog(int templateId, int imageId, const char* type, QWidget* parent = nullptr);
    // The skin is the image file.
    CTranslucentDialog(int templateId, const QString& imageFile, QWidget* parent = nullptr);
    ~CTranslucentDialog() override;

    // Creates the companion (CreateStandardDialog, then its OnInitDialog), sizes the window to
    // the skin, centres it on the work area when centring is on, then lets the subclass set up
    // its elements (OnInitChildren) and renders the first picture. The companion is shown with
    // the dialog. Does nothing and answers false when already created.
    bool Create();
    // Create() unless done, then exec().
    int DoModal();
    bool IsCreated() const { return m_bCreated; }

    // Registers an element: its render requests reach this dialog, and it is drawn after the
    // elements registered before it. Registering twice lists it twice.
    void AddChildElement(CTranslucentWnd* element);
    // Unregisters the first entry of element; an element not listed changes nothing.
    void RemoveChildElement(CTranslucentWnd* element);

    void SetCenterAligned(bool centred) { m_bCenterAligned = centred; }
    void SetDraggable(bool draggable) { m_bDraggable = draggable; }

    // Between these, render requests are ignored; EndBatchUpdate then renders once. Beginning an
    // open batch ends it first.
    void BeginBatchUpdate();
    void EndBatchUpdate();

    // The render pass: rebuilds the composed picture (clear, skin, visible elements in
    // registration order), updates the click-through mask and repaints.
    void UpdateView();
    // Renders unless a batch is open.
    void OnRenderRequest(CTranslucentWnd* element) override;

    // Shows or hides the companion with the dialog (and minimising minimises it too).
    void setVisible(bool visible) override;

    CStandardDialog* StandardDialog() const { return m_pStandardDlg.get(); }
    // The control with this identifier in this dialog (not in the companion).
    QWidget* GetDlgItem(int id);
    int TemplateId() const { return m_nTemplateId; }

    const QImage& Background() const { return m_background; }
    // The last composed picture: premultiplied ARGB, the skin's size.
    const QImage& ComposedImage() const { return m_composed; }
    // How many render passes have run.
    int RenderPassCount() const { return m_nRenderPasses; }

protected:
    // A new companion, not yet shown, or null for none. Called once, by Create().
    virtual CStandardDialog* CreateStandardDialog() = 0;
    // Load the elements' images and register them. Called once, by Create(), before the first
    // render pass.
    virtual void OnInitChildren() = 0;

    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    bool m_bDraggable = true;      // dragging the skin between elements moves the window
    bool m_bCenterAligned = true;  // Create() centres the window on the work area
    bool m_bBatchUpdate = false;

private:
    void InitWindow();
    void UpdateMask();
    void SyncCompanionVisibility();

    int m_nTemplateId;
    QImage m_background;  // the skin; its size is the window's size
    std::unique_ptr<CStandardDialog> m_pStandardDlg;
    std::vector<QPointer<CTranslucentWnd>> m_children;  // registered elements, not owned
    QImage m_composed;
    QRegion m_skinCoverage;  // pixels of the skin with alpha >= 1
    bool m_bSkinCoverageKnown = false;
    bool m_bCreated = false;
    bool m_bCompanionMinimized = false;
    int m_nRenderPasses = 0;
    WindowDrag m_drag;
};
