#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "bitmap_image.h"
#include "dialog.h"
#include "render_listener.h"
#include "translucent_wnd.h"

class CStandardDialog;

// A top-level dialog whose whole look is one picture with per-pixel alpha: the skin, with the
// registered elements composited over it in registration order, shown as a layered window
// (UpdateLayeredWindow with per-pixel alpha). Pixels of alpha 0 show what lies beneath and let
// the mouse through. The dialog may own a companion (CStandardDialog) that floats over it at the
// same place and size and carries ordinary controls.
//
// Its dialog template gives the element controls (and a caption and frame, which the dialog
// drops). While the window is made, the dialog centres itself on the work area, makes its
// companion (CreateStandardDialog, whose whole initialisation runs then) and sizes itself to the
// skin; then DoDataExchange attaches the elements to their controls, OnInitChildren loads their
// images and registers them, and the first picture is presented. Dragging the skin between
// elements moves the dialog (the system's move), and the companion follows.
class CTranslucentDialog : public CDialog, public IRenderListener {
public:
    // The skin is picture imageId of the given resource type in module (null: the executable).
    CTranslucentDialog(UINT templateId, UINT imageId, LPCWSTR type, HMODULE module = nullptr,
                       HWND parent = nullptr);
    // The skin is the picture file.
    CTranslucentDialog(UINT templateId, const std::wstring& imageFile, HWND parent = nullptr);
    ~CTranslucentDialog() override;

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

    // The render pass: composes the picture anew (cleared, the skin, the visible elements in
    // registration order) and presents it.
    void UpdateView();
    // Renders unless a batch is open.
    void OnRenderRequest(CTranslucentWnd* element) override;

    // The companion's keyboard handling comes first, then the dialog's.
    bool PreTranslateMessage(MSG* msg) override;

    CStandardDialog* StandardDialog() const { return m_pStandardDlg.get(); }
    const BitmapImage& Background() const { return m_background; }
    // The last composed picture: premultiplied BGRA, the skin's size.
    const BitmapImage& ComposedImage() const { return m_composed; }
    // How many render passes have run.
    int RenderPassCount() const { return m_nRenderPasses; }

protected:
    // A new companion, its window not yet made, or null for none. Called once, while the window
    // is made.
    virtual CStandardDialog* CreateStandardDialog() = 0;
    // Attach the elements to their controls (CTranslucentWnd::SubclassDlgItem). Called once,
    // first thing in OnInitDialog.
    virtual void DoDataExchange() {}
    // Load the elements' images and register them. Called once, before the first render pass.
    virtual void OnInitChildren() = 0;

    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BLENDFUNCTION m_blend{};
    bool m_bDraggable = true;      // a press on the skin between elements moves the window
    bool m_bCenterAligned = true;  // the window is centred in the work area when it is made
    bool m_bBatchUpdate = false;

private:
    friend class CTranslucentWnd;
    // Every entry of an element that is going away.
    void ForgetElement(CTranslucentWnd* element);
    // What happens while the window is made, before the dialog's own initialisation.
    void OnCreate();

    BitmapImage m_background;  // the skin; its size is the window's size
    std::unique_ptr<CStandardDialog> m_pStandardDlg;
    std::vector<CTranslucentWnd*> m_children;  // registered elements, not owned
    BitmapImage m_composed;
    int m_nRenderPasses = 0;
};
