// The page inside a browser host: hands every main-frame navigation to a filter that may cancel
// it, and in silent mode shows none of the page's own dialogs and opens no window.
#pragma once

#include <QWebEnginePage>
#include <functional>

class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Answers true to cancel the main-frame navigation to the URL.
    using NavigationFilter = std::function<bool(const QUrl& url)>;

    explicit BrowserPage(QObject* parent = nullptr);

    // Sub-frame navigations never reach the filter; they always go ahead.
    void SetNavigationFilter(NavigationFilter filter) { m_filter = std::move(filter); }

    // Silent: JavaScript alert, confirm and prompt show nothing (confirm and prompt answer as if
    // dismissed), a file input offers no file, and requests for new windows are refused.
    void SetSilent(bool silent) { m_bSilent = silent; }
    bool IsSilent() const { return m_bSilent; }

signals:
    // A JavaScript alert, confirm or prompt that silent mode kept from showing, with its message.
    void dialogSuppressed(const QString& message);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;

private:
    NavigationFilter m_filter;
    bool m_bSilent = false;
};
