// The default forms of SimpleBrowser's hooks: each tells the parent widget.
#include "simple_browser.h"

// Takes the record by value, so a hook can pass a temporary holding its own event's fields while
// the sender and id are filled in on this copy.
long SimpleBrowser::Notify(BrowserNotification notification) {
    // The cast gives null both for a missing parent and for one that is not a sink; the 0 then
    // answered lets a navigation proceed in OnBeforeNavigate2.
    auto* sink = dynamic_cast<IBrowserNotificationSink*>(parentWidget());
    if (!sink) return 0;
    notification.hdr.pFrom = this;
    // Without the property the QVariant is invalid and toInt gives 0, so the sink sees id 0.
    notification.hdr.idFrom = property(kControlIdProperty).toInt();
    return sink->OnBrowserNotify(notification);
}

// The one hook here that uses the parent's answer: 0 proceeds, 1 or -1 cancels.
bool SimpleBrowser::OnBeforeNavigate2(const QString& url, const QString& frame,
                                      const char* postData, int postDataSize,
                                      const QString& headers) {
    return Notify({.hdr = {.code = BrowserEvent::BeforeNavigate2},
                   .strUrl = url,
                   .strFrame = frame,
                   .pPostData = postData,
                   .nPostDataSize = postDataSize,
                   .strHeaders = headers}) != 0;
}

void SimpleBrowser::OnDocumentComplete(const QString& url) {
    Notify({.hdr = {.code = BrowserEvent::DocumentComplete}, .strUrl = url});
}

void SimpleBrowser::OnDownloadBegin() {
    Notify({.hdr = {.code = BrowserEvent::DownloadBegin}});
}

void SimpleBrowser::OnProgressChange(int progress, int progressMax) {
    Notify({.hdr = {.code = BrowserEvent::ProgressChange},
            .nProgress = progress,
            .nProgressMax = progressMax});
}

void SimpleBrowser::OnDownloadComplete() {
    Notify({.hdr = {.code = BrowserEvent::DownloadComplete}});
}

void SimpleBrowser::OnNavigateComplete2(const QString& url) {
    Notify({.hdr = {.code = BrowserEvent::NavigateComplete2}, .strUrl = url});
}

// Shares strText with OnTitleChange, so the sink must tell the two apart by the code.
void SimpleBrowser::OnStatusTextChange(const QString& text) {
    Notify({.hdr = {.code = BrowserEvent::StatusTextChange}, .strText = text});
}

void SimpleBrowser::OnTitleChange(const QString& text) {
    Notify({.hdr = {.code = BrowserEvent::TitleChange}, .strText = text});
}

void SimpleBrowser::OnPrintTemplateInstantiation() {
    Notify({.hdr = {.code = BrowserEvent::PrintTemplateInstantiation}});
}

void SimpleBrowser::OnPrintTemplateTeardown() {
    Notify({.hdr = {.code = BrowserEvent::PrintTemplateTeardown}});
}
