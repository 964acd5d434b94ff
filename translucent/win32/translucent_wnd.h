#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "bitmap_image.h"
#include "canvas.h"

class CTranslucentDialog;
class IRenderListener;

// An element of a translucent dialog: a real child control of the dialog (it takes the mouse and
// the keyboard, can be enabled and disabled, has a caption and an id, and reports clicks as the
// standard control does) whose own painting never reaches the screen. The dialog draws it into
// its composed picture by calling Render, and the element asks for a new picture through its
// render listener when its look changes. An element is attached to its control by
// SubclassDlgItem, as a dialog's data exchange does.
class CTranslucentWnd {
    friend class CTranslucentDialog;

public:
    CTranslucentWnd();
    CTranslucentWnd(const CTranslucentWnd&) = delete;
    CTranslucentWnd& operator=(const CTranslucentWnd&) = delete;
    virtual ~CTranslucentWnd();

    // Attaches the element to the parent's child control id: its messages come here from now
    // on, and the element records its disabled and visible state from the control's style.
    bool SubclassDlgItem(UINT id, HWND parent);
    bool SubclassWindow(HWND control);
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Draws the element at RectInDialog() into the dialog's composed picture.
    virtual void Render(Canvas& canvas) = 0;
    // Re-evaluates the element's look; this base version always asks for a render pass.
    virtual void UpdateState();

    // Clears every image slot; the number of slots stays.
    void DestroyImages();
    // Asks the render listener, if any, for a render pass.
    void NotifyRenderListener();

    // Shows or hides the control; asks for a pass when its visibility changes. (Showing or
    // hiding it by other means leaves the element's own flag as it was.)
    BOOL ShowWindow(int command);
    // Changes the caption and asks for a pass so that it shows at once. (WM_SETTEXT changes it
    // too, but it shows only at the next pass.)
    void SetCaption(const std::wstring& caption);
    std::wstring GetCaption() const;

    // The element's rectangle in its dialog's client coordinates, which are the composed
    // picture's.
    RECT RectInDialog() const;

    const std::vector<BitmapImage>& Images() const { return m_images; }
    IRenderListener* RenderListener() const { return m_pRenderListener; }
    bool IsDisabled() const { return m_bDisabled; }
    bool IsShown() const { return m_bVisible; }

protected:
    // Called when the element is attached, before its messages come here.
    virtual void PreSubclassWindow();
    // The element's message handling; what it does not take goes to Default.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);
    // Whether a point of the client area belongs to the element for the mouse; elsewhere the
    // mouse goes to the dialog beneath. Every point does in this base.
    virtual bool HitTest(POINT) const { return true; }

    std::vector<BitmapImage> m_images;  // state images; an empty picture is an empty slot
    IRenderListener* m_pRenderListener = nullptr;
    bool m_bDisabled = false;  // mirrors WS_DISABLED
    bool m_bVisible = true;    // mirrors WS_VISIBLE through ShowWindow
    HWND m_hWnd = nullptr;

private:
    // The dialog this element is registered with, told when the element goes first.
    CTranslucentDialog* m_pDialog = nullptr;

    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR self);
};
