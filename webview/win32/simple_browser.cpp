/*
 * Hosts the WebBrowser ActiveX control in a window of its own. Create makes the window, ties this
 * object to it and has CreateControl embed, activate and connect the control through a
 * BrowserSite. The browsing calls then go through m_pBrowser, which is null without a control.
 * WindowProc keeps the control as large as the window and handles the window's end, whoever
 * destroys it: WM_NCDESTROY runs Release, which takes the embedding apart in order. COM must be
 * initialised on the calling thread before Create, or CoCreateInstance fails.
 */
#include "simple_browser.h"

// The Windows headers below need windows.h first (simple_browser.h).
#include <exdispid.h>
#include <ocidl.h>
#include <oleidl.h>

#include "browser_site.h"
#include "form_data_decoder.h"

namespace {

constexpr wchar_t kWindowClass[] = L"SimpleBrowser";

void RegisterHostClass() {
    // The static initialiser runs once per process, however many hosts are made. Its result is not
    // needed: without the class CreateWindowExW fails, and Create reports that.
    static const bool registered = [] {
        WNDCLASSW type{};
        type.style = CS_HREDRAW | CS_VREDRAW;
        type.lpfnWndProc = DefWindowProcW;  // replaced per window at creation
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = kWindowClass;
        return RegisterClassW(&type) != 0;
    }();
    (void)registered;
}

// A BSTR owned here.
class Bstr {
public:
    explicit Bstr(const std::wstring& text)
        : m_value(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(m_value); }
    // Not copyable, since two copies would free the same string.
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR Get() const { return m_value; }

private:
    BSTR m_value;
};

// Takes ownership of text: copies it by its stored length, so embedded nulls survive, and frees
// it. Null gives an empty string, and SysFreeString accepts null.
std::wstring TakeBstr(BSTR text) {
    std::wstring value = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return value;
}

}  // namespace

SimpleBrowser::SimpleBrowser() = default;

SimpleBrowser::~SimpleBrowser() {
    if (m_hWnd) DestroyWindow(m_hWnd);  // its WM_NCDESTROY lets everything go
    // Does nothing more when WM_NCDESTROY has already run it, as every member it frees is null by
    // then.
    Release();
}

bool SimpleBrowser::CreateOverPlaceholder(HWND parent, UINT placeholderId, DWORD style) {
    HWND placeholder = parent ? GetDlgItem(parent, static_cast<int>(placeholderId)) : nullptr;
    // Checked before the placeholder is destroyed, so a host already in use leaves it in place.
    if (!placeholder || m_hWnd) return false;
    RECT rect{};
    GetWindowRect(placeholder, &rect);
    // The RECT is converted as two points, from screen to parent coordinates. With the parent's
    // client origin at (100, 200), a placeholder at (110, 220)-(310, 320) becomes (10, 20)-(210,
    // 120), and Create makes a window of 200 by 100.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    DestroyWindow(placeholder);
    return Create(style, rect, parent, placeholderId);
}

bool SimpleBrowser::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
    if (m_hWnd) return false;
    m_bDocumentReady = false;
    RegisterHostClass();
    m_hWnd = CreateWindowExW(0, kWindowClass, L"", style, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                             GetModuleHandleW(nullptr), nullptr);
    if (!m_hWnd) return false;
    // The pointer is stored before the procedure is replaced, so WindowProc finds its host from
    // its first message on. Messages sent during CreateWindowExW went to DefWindowProcW, which is
    // why CreateControl reads the client size itself.
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    if (!CreateControl()) {
        // WM_NCDESTROY releases whatever CreateControl had stored and clears m_hWnd, so Create can
        // be called again.
        DestroyWindow(m_hWnd);
        return false;
    }
    Navigate(L"about:blank");
    return true;
}

// Works through a local reference to the object and stores separate ones in the members. On
// failure it leaves those members as they are, for Release to let go.
bool SimpleBrowser::CreateControl() {
    IOleObject* object = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&object))))
        return false;
    m_pSite = new BrowserSite(m_hWnd, this);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    // The site must be set before activation, because the control asks it for its window and
    // rectangles while it is being activated.
    bool made = SUCCEEDED(object->SetClientSite(m_pSite));
    if (made) {
        OleSetContainedObject(object, TRUE);
        made = SUCCEEDED(
            object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_pSite, 0, m_hWnd, &client));
    }
    made = made &&
           SUCCEEDED(
               object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pBrowser))) &&
           SUCCEEDED(object->QueryInterface(IID_IDispatch,
                                            reinterpret_cast<void**>(&m_pBrowserDispatch))) &&
           SUCCEEDED(
               object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_pBrowserIdentity)));
    if (made) {
        IConnectionPointContainer* points = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_IConnectionPointContainer,
                                             reinterpret_cast<void**>(&points)))) {
            IConnectionPoint* point = nullptr;
            if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point))) {
                // The cookie stays 0 when no connection is made, which the test below treats as
                // failure: a control without events is not accepted.
                point->Advise(static_cast<IOleClientSite*>(m_pSite), &m_dwEventCookie);
                point->Release();
            }
            points->Release();
        }
        made = m_dwEventCookie != 0;
    }
    object->Release();
    if (made) {
        if (HWND control = ControlWindow())
            SetWindowLongPtrW(control, GWLP_ID, static_cast<LONG_PTR>(kBrowserPaneId));
    }
    return made;
}

// Null without a control or when it gives no window. IOleInPlaceObject derives from IOleWindow, so
// its pointer can be used as one.
HWND SimpleBrowser::ControlWindow() const {
    if (!m_pBrowser) return nullptr;
    HWND window = nullptr;
    IOleWindow* ole = nullptr;
    if (SUCCEEDED(
            m_pBrowser->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ole)))) {
        ole->GetWindow(&window);
        ole->Release();
    }
    return window;
}

// Used both when the host window is resized and when the control asks its site for a new position.
// The same rectangle serves as position and clip, so nothing of the control is cut off.
void SimpleBrowser::PlaceControl(const RECT& rect) {
    if (!m_pBrowser) return;
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(m_pBrowser->QueryInterface(IID_IOleInPlaceObject,
                                             reinterpret_cast<void**>(&inPlace)))) {
        inPlace->SetObjectRects(&rect, &rect);
        inPlace->Release();
    }
}

// Can run repeatedly, as each step checks its member and clears it. The order matters: events are
// disconnected first, so closing the control raises none to this host, and the control is closed
// while it still has its site.
void SimpleBrowser::Release() {
    if (m_pBrowser) {
        IOleObject* object = nullptr;
        if (m_dwEventCookie) {
            IConnectionPointContainer* points = nullptr;
            if (SUCCEEDED(m_pBrowser->QueryInterface(IID_IConnectionPointContainer,
                                                     reinterpret_cast<void**>(&points)))) {
                IConnectionPoint* point = nullptr;
                if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point))) {
                    point->Unadvise(m_dwEventCookie);
                    point->Release();
                }
                points->Release();
            }
        }
        if (SUCCEEDED(
                m_pBrowser->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)))) {
            object->Close(OLECLOSE_NOSAVE);
            object->SetClientSite(nullptr);
            object->Release();
        }
    }
    m_dwEventCookie = 0;
    if (m_pSite) {
        // The control may still hold references to the site, which then outlives this call, so its
        // pointer to the host has to be cleared first.
        m_pSite->Detach();
        m_pSite->Release();
        m_pSite = nullptr;
    }
    for (IUnknown** held :
         {reinterpret_cast<IUnknown**>(&m_pBrowser),
          reinterpret_cast<IUnknown**>(&m_pBrowserDispatch), &m_pBrowserIdentity}) {
        if (*held) (*held)->Release();
        *held = nullptr;
    }
    m_bDocumentReady = false;
}

// Windows gives the same number for the same name and keeps it apart from other registered
// messages. WindowProc answers it by navigating to the fallback page.
UINT SimpleBrowser::FallbackMessage() {
    static const UINT message = RegisterWindowMessageW(L"SimpleBrowser.ShowFallbackPage");
    return message;
}

LRESULT CALLBACK SimpleBrowser::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    auto* self = reinterpret_cast<SimpleBrowser*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
        if (message == WM_SIZE) {
            const LRESULT answer = DefWindowProcW(window, message, wParam, lParam);
            // WM_SIZE packs the new client size into lParam: 800 by 600 arrives as low word 800
            // and high word 600, giving the rectangle (0, 0, 800, 600).
            self->PlaceControl(RECT{0, 0, LOWORD(lParam), HIWORD(lParam)});
            return answer;
        }
        if (message == FallbackMessage()) {
            self->Navigate(self->m_strFallbackPage);
            return 0;
        }
        // The last message a window gets. Clearing the user data first keeps anything sent during
        // Release from reaching the host, and the null m_hWnd stops the destructor from destroying
        // the window again.
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            self->Release();
            self->m_hWnd = nullptr;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void SimpleBrowser::Navigate(const std::wstring& url) {
    // Cleared even without a control, so the flag never speaks for an earlier document.
    m_bDocumentReady = false;
    if (!m_pBrowser) return;
    Bstr address(url);
    VARIANT flags{}, frame{}, postData{}, headers{};
    flags.vt = VT_I4;
    flags.lVal = 0;
    for (VARIANT* empty : {&frame, &postData, &headers}) {
        empty->vt = VT_BSTR;
        empty->bstrVal = SysAllocString(L"");
    }
    m_pBrowser->Navigate(address.Get(), &flags, &frame, &postData, &headers);
    // Frees the three strings allocated above; the integer flags own nothing. The address is freed
    // by Bstr.
    for (VARIANT* value : {&flags, &frame, &postData, &headers}) VariantClear(value);
}

void SimpleBrowser::SetSilent(bool silent) {
    if (m_pBrowser) m_pBrowser->put_Silent(silent ? VARIANT_TRUE : VARIANT_FALSE);
}

void SimpleBrowser::GoBack() {
    if (m_pBrowser) m_pBrowser->GoBack();
}

void SimpleBrowser::GoForward() {
    if (m_pBrowser) m_pBrowser->GoForward();
}

// Goes to the home page set for the browser, not to a page chosen here.
void SimpleBrowser::GoHome() {
    if (m_pBrowser) m_pBrowser->GoHome();
}

void SimpleBrowser::Refresh() {
    if (m_pBrowser) m_pBrowser->Refresh();
}

void SimpleBrowser::Stop() {
    if (m_pBrowser) m_pBrowser->Stop();
}

// False also without a control or when the call fails. VARIANT_TRUE is -1, so the value is
// compared with it rather than with 1.
bool SimpleBrowser::IsBusy() const {
    VARIANT_BOOL busy = VARIANT_FALSE;
    return m_pBrowser && SUCCEEDED(m_pBrowser->get_Busy(&busy)) && busy == VARIANT_TRUE;
}

std::wstring SimpleBrowser::GetLocationName() const {
    BSTR name = nullptr;
    if (!m_pBrowser || FAILED(m_pBrowser->get_LocationName(&name))) return {};
    return TakeBstr(name);
}

std::wstring SimpleBrowser::GetLocationURL() const {
    BSTR url = nullptr;
    if (!m_pBrowser || FAILED(m_pBrowser->get_LocationURL(&url))) return {};
    return TakeBstr(url);
}

// To be called from the message loop before the message is translated and dispatched; true means
// the control has used it and it must go no further. Keyboard messages alone qualify: WM_KEYDOWN
// (0x0100) passes the range test, WM_MOUSEMOVE (0x0200) does not.
bool SimpleBrowser::PreTranslateMessage(MSG* msg) {
    if (!m_pBrowser || !m_hWnd || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return false;
    // IsChild accepts descendants at any depth, which covers the windows the control nests inside
    // the host, but not the host window itself.
    if (msg->hwnd != m_hWnd && !IsChild(m_hWnd, msg->hwnd)) return false;
    IOleInPlaceActiveObject* active = nullptr;
    if (FAILED(m_pBrowser->QueryInterface(IID_IOleInPlaceActiveObject,
                                          reinterpret_cast<void**>(&active))))
        return false;
    const bool taken = active->TranslateAccelerator(msg) == S_OK;
    active->Release();
    return taken;
}

bool SimpleBrowser::DecodeFormData(const std::wstring& data, std::vector<std::wstring>& names,
                                   std::vector<std::wstring>& values) {
    // wchar_t is a UTF-16 unit on Windows.
    std::vector<std::u16string> decodedNames, decodedValues;
    const bool valid =
        DecodeFormPairs(std::u16string(data.begin(), data.end()), decodedNames, decodedValues);
    // Appends to the caller's lists without clearing them, and does so even when the answer is
    // false.
    for (const std::u16string& name : decodedNames) names.emplace_back(name.begin(), name.end());
    for (const std::u16string& value : decodedValues)
        values.emplace_back(value.begin(), value.end());
    return valid;
}
