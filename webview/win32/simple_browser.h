// A child window that hosts one instance of the system's web-browser control (CLSID_WebBrowser)
// filling it: put in place of a placeholder control, navigated, made silent, sized with its
// window, and released with it. The control's events become the ten virtual hooks below, whose
// default forms send the parent window a WM_NOTIFY with a BrowserNotification; only the answer
// to BeforeNavigate2 is used (non-zero cancels the navigation). The thread must be in a
// single-threaded COM apartment (OleInitialize) and dispatch its messages.
#pragma once

#include <windows.h>
// The Windows headers below need it first.
#include <exdisp.h>

#include <string>
#include <vector>

#include "browser_notification.h"

class BrowserSite;

class SimpleBrowser {
public:
    // The control id of the control's own window inside the host.
    static constexpr UINT kBrowserPaneId = 0xE900;

    SimpleBrowser();
    SimpleBrowser(const SimpleBrowser&) = delete;
    SimpleBrowser& operator=(const SimpleBrowser&) = delete;
    virtual ~SimpleBrowser();

    // Puts the view where parent's child control placeholderId was: takes its rectangle,
    // destroys it and creates the view there under the same id. False when parent has no such
    // child, or when Create fails.
    bool CreateOverPlaceholder(HWND parent, UINT placeholderId,
                               DWORD style = WS_CHILD | WS_VISIBLE);
    // Creates the host window (rect in parent's client coordinates, control id id) and the
    // control inside it, starting on "about:blank". False when this host already has a window,
    // or when the window or the control cannot be made (nothing is left then).
    bool Create(DWORD style, const RECT& rect, HWND parent, UINT id);

    // Top-level navigation to url. Clears the ready flag even without a view.
    void Navigate(const std::wstring& url);
    // The control's Silent property: none of its own dialog boxes.
    void SetSilent(bool silent);
    // A page shown instead when a top-level navigation fails without an answer from the site (no
    // connection, a refused port, no such host: the control's NavigateError with an error code
    // rather than an HTTP status), in place of the control's own error page. An HTTP error page
    // that the site sends is shown as it comes. Empty: none.
    void SetFallbackPage(const std::wstring& url) { m_strFallbackPage = url; }

    void GoBack();
    void GoForward();
    void GoHome();
    void Refresh();
    void Stop();
    bool IsBusy() const;
    std::wstring GetLocationName() const;
    std::wstring GetLocationURL() const;

    // Splits URL-encoded form data into parallel name and value lists (form_data_decoder.h).
    static bool DecodeFormData(const std::wstring& data, std::vector<std::wstring>& names,
                               std::vector<std::wstring>& values);

    // Gives the control the first chance at a keyboard message for the view; true when it took
    // it. To be called from the message loop before the dialog's own handling.
    bool PreTranslateMessage(MSG* msg);

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The control's window inside the host, or null.
    HWND ControlWindow() const;
    IWebBrowser2* Browser() const { return m_pBrowser; }
    // True once the top-level NavigateComplete2 of the last Create or Navigate has arrived.
    bool IsDocumentReady() const { return m_bDocumentReady; }

protected:
    // The hooks, for top-level events only where the event names a window (BeforeNavigate2,
    // DocumentComplete, NavigateComplete2: a frame's give none). Their default forms notify the
    // parent. OnBeforeNavigate2 answers true to cancel: by default when the parent's answer is
    // non-zero.
    virtual bool OnBeforeNavigate2(const std::wstring& url, const std::wstring& frame,
                                   const BYTE* postData, int postDataSize,
                                   const std::wstring& headers);
    virtual void OnDocumentComplete(const std::wstring& url);
    virtual void OnDownloadBegin();
    virtual void OnProgressChange(int progress, int progressMax);
    virtual void OnDownloadComplete();
    virtual void OnNavigateComplete2(const std::wstring& url);
    virtual void OnStatusTextChange(const std::wstring& text);
    virtual void OnTitleChange(const std::wstring& text);
    virtual void OnPrintTemplateInstantiation();
    virtual void OnPrintTemplateTeardown();

    // Sends notification (its header filled in here) to the parent window and answers the
    // parent's answer; 0 without a parent.
    LRESULT Notify(BrowserNotification& notification, BrowserEvent event);

private:
    friend class BrowserSite;

    // Posted to the host window to show the fallback page.
    static UINT FallbackMessage();
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool CreateControl();
    // The control's events, as the site receives them.
    void OnControlEvent(DISPID member, DISPPARAMS* params);
    void OnBeforeNavigateEvent(DISPPARAMS* params);
    void OnNavigateErrorEvent(DISPPARAMS* params);
    bool IsTopLevel(const VARIANT& window) const;
    // Places the control at rect of the host's client area.
    void PlaceControl(const RECT& rect);
    // The host window is gone: everything is let go.
    void Release();

    HWND m_hWnd = nullptr;
    IWebBrowser2* m_pBrowser = nullptr;       // one reference; null while there is no view
    IDispatch* m_pBrowserDispatch = nullptr;  // one reference
    IUnknown* m_pBrowserIdentity = nullptr;   // the control's IUnknown, to tell top-level events
    BrowserSite* m_pSite = nullptr;           // one reference
    DWORD m_dwEventCookie = 0;
    bool m_bDocumentReady = false;
    std::wstring m_strFallbackPage;
};

// The host of the launcher's web pages: tells its parent of every event as a SimpleBrowser does,
// but a navigation is never cancelled, whatever the parent answers.
class SimpleBrowser_Example : public SimpleBrowser {
protected:
    bool OnBeforeNavigate2(const std::wstring& url, const std::wstring& frame, const BYTE* postData,
                           int postDataSize, const std::wstring& headers) override;
};
