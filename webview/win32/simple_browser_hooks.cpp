// The default forms of SimpleBrowser's hooks: each tells the parent window by WM_NOTIFY.
#include "simple_browser.h"

LRESULT SimpleBrowser::Notify(BrowserNotification& notification, BrowserEvent event) {
    HWND parent = m_hWnd ? GetParent(m_hWnd) : nullptr;
    if (!parent) return 0;
    notification.hdr.hwndFrom = m_hWnd;
    notification.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hWnd));
    notification.hdr.code = static_cast<UINT>(event);
    return SendMessageW(parent, WM_NOTIFY, notification.hdr.idFrom,
                        reinterpret_cast<LPARAM>(&notification));
}

bool SimpleBrowser::OnBeforeNavigate2(const std::wstring& url, const std::wstring& frame,
                                      const BYTE* postData, int postDataSize,
                                      const std::wstring& headers) {
    BrowserNotification record;
    record.strUrl = url;
    record.strFrame = frame;
    record.pPostData = postData;
    record.nPostDataSize = postDataSize;
    record.strHeaders = headers;
    return Notify(record, BrowserEvent::BeforeNavigate2) != 0;
}

void SimpleBrowser::OnDocumentComplete(const std::wstring& url) {
    BrowserNotification record;
    record.strUrl = url;
    Notify(record, BrowserEvent::DocumentComplete);
}

void SimpleBrowser::OnDownloadBegin() {
    BrowserNotification record;
    Notify(record, BrowserEvent::DownloadBegin);
}

void SimpleBrowser::OnProgressChange(int progress, int progressMax) {
    BrowserNotification record;
    record.nProgress = progress;
    record.nProgressMax = progressMax;
    Notify(record, BrowserEvent::ProgressChange);
}

void SimpleBrowser::OnDownloadComplete() {
    BrowserNotification record;
    Notify(record, BrowserEvent::DownloadComplete);
}

void SimpleBrowser::OnNavigateComplete2(const std::wstring& url) {
    BrowserNotification record;
    record.strUrl = url;
    Notify(record, BrowserEvent::NavigateComplete2);
}

void SimpleBrowser::OnStatusTextChange(const std::wstring& text) {
    BrowserNotification record;
    record.strText = text;
    Notify(record, BrowserEvent::StatusTextChange);
}

void SimpleBrowser::OnTitleChange(const std::wstring& text) {
    BrowserNotification record;
    record.strText = text;
    Notify(record, BrowserEvent::TitleChange);
}

void SimpleBrowser::OnPrintTemplateInstantiation() {
    BrowserNotification record;
    Notify(record, BrowserEvent::PrintTemplateInstantiation);
}

void SimpleBrowser::OnPrintTemplateTeardown() {
    BrowserNotification record;
    Notify(record, BrowserEvent::PrintTemplateTeardown);
}

bool SimpleBrowser_Example::OnBeforeNavigate2(const std::wstring& url, const std::wstring& frame,
                                              const BYTE* postData, int postDataSize,
                                              const std::wstring& headers) {
    SimpleBrowser::OnBeforeNavigate2(url, frame, postData, postDataSize, headers);
    return false;
}
