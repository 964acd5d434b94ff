/*
 * Decides what the page may load, open or show, from the host's filter, its external link handler
 * and the silent flag. A main-frame navigation meets the filter first, then the scheme check, and
 * last Qt's own decision. A request for a new window goes to createWindow and, when that gives
 * null, on to OnNewWindowRequested, which passes its URL to the handler.
 */
#include "browser_page.h"

#include <QWebEngineNewWindowRequest>

BrowserPage::BrowserPage(QObject* parent) : QWebEnginePage(parent) {
    // Qt asks createWindow first and, when that gives no page, sends this signal.
    connect(this, &QWebEnginePage::newWindowRequested, this, &BrowserPage::OnNewWindowRequested);
}

void BrowserPage::OnNewWindowRequested(QWebEngineNewWindowRequest& request) {
    // Left unanswered (no page adopted), the request lapses: no window opens.
    if (m_externalLink) m_externalLink(request.requestedUrl(), request.isUserInitiated());
}

bool BrowserPage::LoadsScheme(const QString& scheme) {
    static const QStringList kLoaded = {"http", "https", "about", "data", "blob", "qrc", "file"};
    // The list is in lower case and the lookup is case-sensitive, hence toLower. An empty scheme
    // is not in the list and counts as not loaded.
    return kLoaded.contains(scheme.toLower());
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (isMainFrame && m_filter && m_filter(url)) return false;
    // Without a handler this step is skipped, and Qt decides about other schemes too.
    if (isMainFrame && m_externalLink && !LoadsScheme(url.scheme())) {
        m_externalLink(url, type == NavigationTypeLinkClicked);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType type) {
    // This call is told only the window type; returning null leads to newWindowRequested, which
    // carries the URL the handler needs.
    if (m_bSilent || m_externalLink) return nullptr;
    return QWebEnginePage::createWindow(type);
}

QStringList BrowserPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                     const QStringList& acceptedMimeTypes) {
    if (m_bSilent) return {};
    return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
}

void BrowserPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
    if (!m_bSilent) return QWebEnginePage::javaScriptAlert(securityOrigin, msg);
    emit dialogSuppressed(msg);
}

bool BrowserPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
    if (!m_bSilent) return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
    emit dialogSuppressed(msg);
    return false;
}

bool BrowserPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                   const QString& defaultValue, QString* result) {
    if (!m_bSilent)
        return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
    // The prompt's result stays as the caller passed it, since false means cancelled.
    emit dialogSuppressed(msg);
    return false;
}
