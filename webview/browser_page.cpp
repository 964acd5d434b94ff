/*
 * Answers the engine's questions to the page from the host's filter and the silent flag, and falls
 * back on Qt's own behaviour otherwise. The flag is read at each call, so a change applies from
 * the next request on.
 */
#include "browser_page.h"

BrowserPage::BrowserPage(QObject* parent) : QWebEnginePage(parent) {}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // The test of m_filter comes before its call because calling an empty std::function throws.
    if (isMainFrame && m_filter && m_filter(url)) return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType type) {
    if (m_bSilent) return nullptr;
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
    // The prompt's result is left untouched; false tells the engine that the prompt was cancelled.
    emit dialogSuppressed(msg);
    return false;
}
