// The control's DWebBrowserEvents2, as the site hands them over, turned into the hooks.
#include <exdispid.h>

#include <vector>

#include "simple_browser.h"

namespace {

// The value a by-reference variant points at (the control passes most arguments so).
const VARIANT* Deref(const VARIANT* value) {
    while (value && value->vt == (VT_BYREF | VT_VARIANT)) value = value->pvarVal;
    return value;
}

std::wstring TextOf(const VARIANT* value) {
    value = Deref(value);
    if (!value) return {};
    if (value->vt == VT_BSTR && value->bstrVal)
        return std::wstring(value->bstrVal, SysStringLen(value->bstrVal));
    if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal && *value->pbstrVal)
        return std::wstring(*value->pbstrVal, SysStringLen(*value->pbstrVal));
    return {};
}

long IntegerOf(const VARIANT* value) {
    value = Deref(value);
    if (!value) return 0;
    if (value->vt == VT_I4) return value->lVal;
    if (value->vt == (VT_BYREF | VT_I4) && value->plVal) return *value->plVal;
    return 0;
}

// The posted bytes of a navigation: a byte array inside the variant, or nothing.
std::vector<BYTE> PostedBytes(const VARIANT* value) {
    value = Deref(value);
    std::vector<BYTE> bytes;
    if (!value || value->vt == VT_EMPTY || !(value->vt & VT_ARRAY)) return bytes;
    SAFEARRAY* array =
        (value->vt & VT_BYREF) ? (value->pparray ? *value->pparray : nullptr) : value->parray;
    LONG lower = 0, upper = -1;
    void* data = nullptr;
    if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(array, 1, &upper)) || upper < lower ||
        FAILED(SafeArrayAccessData(array, &data)))
        return bytes;
    const BYTE* first = static_cast<const BYTE*>(data);
    bytes.assign(first, first + (static_cast<std::size_t>(upper) - lower + 1));
    SafeArrayUnaccessData(array);
    return bytes;
}

// Whether a navigation error says the site could not be reached at all (rather than that it
// answered, with an HTTP status, or that what it sent cannot be shown).
bool SiteUnreachable(long status) {
    switch (static_cast<unsigned long>(status)) {
        case 0x800C0003:  // INET_E_NO_SESSION
        case 0x800C0004:  // INET_E_CANNOT_CONNECT
        case 0x800C0005:  // INET_E_RESOURCE_NOT_FOUND: no such host
        case 0x800C0007:  // INET_E_DATA_NOT_AVAILABLE
        case 0x800C0008:  // INET_E_DOWNLOAD_FAILURE: the connection broke
        case 0x800C000B:  // INET_E_CONNECTION_TIMEOUT
        case 0x800C000E:  // INET_E_SECURITY_PROBLEM: a bad certificate
            return true;
        default:
            return false;
    }
}

// Argument i of the event in declaration order (DISPPARAMS keeps them last first).
const VARIANT* Argument(const DISPPARAMS* params, UINT i) {
    if (!params || i >= params->cArgs) return nullptr;
    return &params->rgvarg[params->cArgs - 1 - i];
}

VARIANT_BOOL* CancelFlag(const VARIANT* value) {
    return value && value->vt == (VT_BYREF | VT_BOOL) ? value->pboolVal : nullptr;
}

}  // namespace

bool SimpleBrowser::IsTopLevel(const VARIANT& window) const {
    const VARIANT* value = Deref(&window);
    IUnknown* object = nullptr;
    if (value && value->vt == VT_DISPATCH) object = value->pdispVal;
    if (value && value->vt == (VT_BYREF | VT_DISPATCH) && value->ppdispVal)
        object = *value->ppdispVal;
    if (!object || !m_pBrowserIdentity) return false;
    // Compared as COM objects (their IUnknown), whichever of their interfaces the event names.
    IUnknown* identity = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))))
        return false;
    const bool same = identity == m_pBrowserIdentity;
    identity->Release();
    return same;
}

void SimpleBrowser::OnControlEvent(DISPID member, DISPPARAMS* params) {
    const auto argument = [params](UINT i) { return Argument(params, i); };
    const auto topLevel = [&](UINT i) { return argument(i) && IsTopLevel(*argument(i)); };
    switch (member) {
        case DISPID_BEFORENAVIGATE2:
            OnBeforeNavigateEvent(params);
            break;
        case DISPID_DOCUMENTCOMPLETE:
            if (topLevel(0)) OnDocumentComplete(TextOf(argument(1)));
            break;
        case DISPID_DOWNLOADBEGIN:
            OnDownloadBegin();
            break;
        case DISPID_PROGRESSCHANGE:
            OnProgressChange(static_cast<int>(IntegerOf(argument(0))),
                             static_cast<int>(IntegerOf(argument(1))));
            break;
        case DISPID_DOWNLOADCOMPLETE:
            OnDownloadComplete();
            break;
        case DISPID_NAVIGATECOMPLETE2:
            if (topLevel(0)) {
                m_bDocumentReady = true;
                OnNavigateComplete2(TextOf(argument(1)));
            }
            break;
        case DISPID_STATUSTEXTCHANGE:
            OnStatusTextChange(TextOf(argument(0)));
            break;
        case DISPID_TITLECHANGE:
            OnTitleChange(TextOf(argument(0)));
            break;
        case DISPID_PRINTTEMPLATEINSTANTIATION:
            OnPrintTemplateInstantiation();
            break;
        case DISPID_PRINTTEMPLATETEARDOWN:
            OnPrintTemplateTeardown();
            break;
        case DISPID_NAVIGATEERROR:
            OnNavigateErrorEvent(params);
            break;
        default:
            break;
    }
}

void SimpleBrowser::OnBeforeNavigateEvent(DISPPARAMS* params) {
    // window, URL, flags, target frame, post data, headers, cancel
    if (!params || params->cArgs < 7 || !IsTopLevel(*Argument(params, 0))) return;
    const std::vector<BYTE> posted = PostedBytes(Argument(params, 4));
    const bool cancel =
        OnBeforeNavigate2(TextOf(Argument(params, 1)), TextOf(Argument(params, 3)),
                          posted.empty() ? nullptr : posted.data(), static_cast<int>(posted.size()),
                          TextOf(Argument(params, 5)));
    if (VARIANT_BOOL* flag = CancelFlag(Argument(params, 6)))
        *flag = cancel ? VARIANT_TRUE : VARIANT_FALSE;
}

void SimpleBrowser::OnNavigateErrorEvent(DISPPARAMS* params) {
    // window, URL, target frame, status code, cancel. An HTTP status is the site's answer, and
    // its page is shown.
    if (!params || params->cArgs < 5 || !IsTopLevel(*Argument(params, 0))) return;
    const long status = IntegerOf(Argument(params, 3));
    const std::wstring url = TextOf(Argument(params, 1));
    if (!SiteUnreachable(status) || m_strFallbackPage.empty() || url == m_strFallbackPage) return;
    if (VARIANT_BOOL* flag = CancelFlag(Argument(params, 4))) *flag = VARIANT_TRUE;
    // Not from inside the control's report of the failure.
    PostMessageW(m_hWnd, FallbackMessage(), 0, 0);
}
