// The page inside a browser host: hands every main-frame navigation to a filter that may cancel
// it, and in silent mode shows none of the page's own dialogs and opens no window.
#pragma once

#include <QWebEnginePage>
#include <functional>

class QWebEngineNewWindowRequest;

class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Answers true to cancel the main-frame navigation to the URL.
    using NavigationFilter = std::function<bool(const QUrl& url)>;
    // Told of a link the view does not show itself: a request to show a URL in a new window (a
    // link with a target of its own, or window.open), or a main-frame navigation to a scheme the
    // view does not load (mailto:, another program's scheme); and whether the user asked for it
    // (a click) or the page's script did.
    using ExternalLinkHandler = std::function<void(const QUrl& url, bool userInitiated)>;

    explicit BrowserPage(QObject* parent = nullptr);

    // Sub-frame navigations never reach the filter; they always go ahead.
    void SetNavigationFilter(NavigationFilter filter) { m_filter = std::move(filter); }

    // With a handler, new windows are never opened here and their requests are handed to it (in
    // silent mode too: what the handler does with them is the host's choice); so are main-frame
    // navigations to a scheme the view does not load, which are then refused, so that the
    // engine hands nothing to the desktop by itself.
    void SetExternalLinkHandler(ExternalLinkHandler handler) {
        m_externalLink = std::move(handler);
    }

    // Silent: JavaScript alert, confirm and prompt show nothing (confirm and prompt answer as if
    // dismissed), a file input offers no file, and requests for new windows are refused.
    void SetSilent(bool silent) { m_bSilent = silent; }
    bool IsSilent() const { return m_bSilent; }

    // Whether the view loads URLs of this scheme itself.
    static bool LoadsScheme(const QString& scheme);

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
    void OnNewWindowRequested(QWebEngineNewWindowRequest& request);

    NavigationFilter m_filter;
    ExternalLinkHandler m_externalLink;
    bool m_bSilent = false;
};
