/*
 * Hosts a web view and its BrowserPage inside a widget and turns the page's signals into the
 * host's own events. Create builds the view, applies the stored settings and connects the page
 * before the first navigation, so that this one is reported too. A load runs from OnLoadingChanged
 * through its commit, seen in OnUrlChanged or else at the end of the load, to the completion
 * events. m_pView and m_pPage are set and cleared together, which is why most methods test only
 * the view.
 */
#include "simple_browser.h"

#include <QResizeEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <utility>

#include "browser_page.h"
#include "form_data.h"

namespace {
// Searches all levels below root. The isValid test is needed because a widget without the property
// would convert to 0 and match the id 0.
QWidget* FindDescendant(QWidget* root, int id, const QWidget* except) {
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const QVariant value = widget->property(SimpleBrowser::kControlIdProperty);
        if (widget != except && value.isValid() && value.toInt() == id) return widget;
    }
    return nullptr;
}
}  // namespace

SimpleBrowser::SimpleBrowser() = default;

SimpleBrowser::~SimpleBrowser() {
    // Done here because QWidget would delete the child view only after this class's own members
    // are gone.
    ReleaseView();
}

bool SimpleBrowser::CreateOverPlaceholder(QWidget* parent, int placeholderId,
                                          Qt::WindowFlags flags) {
    if (!parent || m_pView) return false;
    QWidget* placeholder = FindDescendant(parent, placeholderId, this);
    if (!placeholder) return false;
    // Taken before the placeholder is deleted, and mapped because it may sit deeper than a direct
    // child of parent.
    const QRect rect(placeholder->mapTo(parent, QPoint(0, 0)), placeholder->size());
    delete placeholder;
    return Create(rect, parent, placeholderId, flags);
}

bool SimpleBrowser::Create(const QRect& rect, QWidget* parent, int id, Qt::WindowFlags flags) {
    if (m_pView) return false;
    m_bDocumentReady = false;
    if (!parent) return false;
    setParent(parent, flags);
    setProperty(kControlIdProperty, id);
    setGeometry(rect);
    m_pView = new QWebEngineView(this);
    // The view owns the page, so ReleaseView needs a single delete for both.
    m_pPage = new BrowserPage(m_pView);
    m_pView->setPage(m_pPage);
    m_pView->setGeometry(0, 0, rect.width(), rect.height());
    ApplyPageSettings();
    ConnectPage();
    show();
    Navigate(QStringLiteral("about:blank"));
    return true;
}

void SimpleBrowser::Navigate(const QString& url) {
    m_bDocumentReady = false;
    m_strPendingHtml.clear();
    m_strWrittenHtml.clear();
    if (m_pView) m_pView->load(QUrl::fromUserInput(url));
}

// The host does not store this setting: a call before Create has no effect, and a new page starts
// with silence off.
void SimpleBrowser::SetSilent(bool silent) {
    if (!m_pView) return;
    m_pPage->SetSilent(silent);
    m_pView->setContextMenuPolicy(silent ? Qt::NoContextMenu : Qt::DefaultContextMenu);
}

void SimpleBrowser::SetBackgroundColor(const QColor& colour) {
    m_background = colour;
    ApplyPageSettings();
}

void SimpleBrowser::SetFallbackPage(const QUrl& url) {
    m_fallbackPage = url;
    ApplyPageSettings();
}

void SimpleBrowser::SetExternalLinkHandler(
    std::function<void(const QUrl& url, bool userInitiated)> handler) {
    m_externalLinkHandler = std::move(handler);
    ApplyPageSettings();
}

// Brings the widget and the page in line with the stored colour, fallback page and link handler.
// The setters and Create all call it, so these may be set before or after the view exists. An
// invalid colour is skipped and leaves an earlier one in place.
void SimpleBrowser::ApplyPageSettings() {
    if (m_background.isValid()) {
        // The host and the view paint it too, for the moments before the page has a frame.
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, m_background);
        setPalette(palette);
        setAutoFillBackground(true);
    }
    if (!m_pView) return;
    if (m_background.isValid()) {
        m_pView->setPalette(palette());
        m_pView->setAutoFillBackground(true);
        m_pPage->setBackgroundColor(m_background);
    }
    // With a fallback page set, the engine's own error page is turned off so that it does not show
    // before the fallback.
    m_pPage->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled,
                                      m_fallbackPage.isEmpty());
    m_pPage->SetExternalLinkHandler(m_externalLinkHandler);
}

void SimpleBrowser::ShowFallbackPage(const QWebEngineLoadingInfo& info) {
    // The second test prevents an endless loop: a fallback page that fails to load would otherwise
    // be loaded again.
    if (m_fallbackPage.isEmpty() || info.url() == m_fallbackPage) return;
    // The site answered with an HTTP error: that answer is its page. A load that was aborted
    // (replaced by another) is no failure of the site.
    constexpr int kAborted = -3;
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
        info.errorCode() == kAborted)
        return;
    // Not from inside the page's own report of the failure.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The view may have been released between queuing and running, so it is tested again
            // here.
            if (m_pView) m_pView->load(m_fallbackPage);
        },
        Qt::QueuedConnection);
}

void SimpleBrowser::GoBack() {
    if (m_pView) m_pView->back();
}

void SimpleBrowser::GoForward() {
    if (m_pView) m_pView->forward();
}

void SimpleBrowser::GoHome() {
    if (m_pView) m_pView->load(QUrl(QStringLiteral("about:blank")));
}

void SimpleBrowser::Refresh() {
    if (m_pView) m_pView->reload();
}

void SimpleBrowser::Stop() {
    if (m_pView) m_pView->stop();
}

bool SimpleBrowser::IsBusy() const {
    return m_pView && m_bLoading;
}

QString SimpleBrowser::GetLocationName() const {
    return m_pView ? m_pView->title() : QString();
}

QString SimpleBrowser::GetLocationURL() const {
    return m_pView ? m_pView->url().toString(QUrl::FullyEncoded) : QString();
}

bool SimpleBrowser::DecodeFormData(const QString& data, QStringList& names, QStringList& values) {
    return ::DecodeFormData(data, names, values);
}

void SimpleBrowser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_pView) m_pView->setGeometry(QRect(QPoint(0, 0), event->size()));
}

void SimpleBrowser::ConnectPage() {
    // A true answer travels back through this filter to acceptNavigationRequest and cancels the
    // navigation.
    m_pPage->SetNavigationFilter([this](const QUrl& url) { return OnMainFrameNavigation(url); });
    connect(m_pPage, &QWebEnginePage::loadingChanged, this, &SimpleBrowser::OnLoadingChanged);
    connect(m_pPage, &QWebEnginePage::urlChanged, this, &SimpleBrowser::OnUrlChanged);
    // Qt reports progress in percent, hence the fixed maximum of 100.
    connect(m_pPage, &QWebEnginePage::loadProgress, this,
            [this](int progress) { OnProgressChange(progress, 100); });
    connect(m_pPage, &QWebEnginePage::titleChanged, this,
            [this](const QString& title) { OnTitleChange(title); });
    connect(m_pPage, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { OnStatusTextChange(url); });
    connect(m_pPage, &QWebEnginePage::pdfPrintingFinished, this,
            [this] { OnPrintTemplateTeardown(); });
}

bool SimpleBrowser::OnMainFrameNavigation(const QUrl& url) {
    // Qt tells a navigation's URL only: no target frame name, post data or extra headers.
    return OnBeforeNavigate2(url.toString(QUrl::FullyEncoded), QString(), nullptr, 0, QString());
}

void SimpleBrowser::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        m_bLoading = true;
        m_bCommitPending = true;
        OnDownloadBegin();
        return;
    }
    m_bLoading = false;
    // A stopped load (cancelled, stopped, or replaced by another) brings no new document.
    const bool documentDone = info.status() != QWebEngineLoadingInfo::LoadStoppedStatus;
    // Still set only if no URL change came since the load started, as with a plain reload; that
    // load then reports begin, navigate complete, download complete and document complete, in this
    // order. The exchange clears the flag for the next load.
    const bool commitUnseen = std::exchange(m_bCommitPending, false);
    // Loading the URL the page already shows changes no URL: its commit is only seen here.
    if (documentDone && commitUnseen) CommitNavigation(info.url());
    OnDownloadComplete();
    if (documentDone) OnDocumentComplete(info.url().toString(QUrl::FullyEncoded));
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) ShowFallbackPage(info);
}

void SimpleBrowser::OnUrlChanged(const QUrl& url) {
    // Cleared so that the end of the load does not report the same commit a second time.
    m_bCommitPending = false;
    CommitNavigation(url);
}

void SimpleBrowser::CommitNavigation(const QUrl& url) {
    // The waiting text is written with the document already marked ready, and before the
    // notification, whose receiver might call Navigate and so clear that text.
    m_bDocumentReady = true;
    WritePendingHtml();
    OnNavigateComplete2(url.toString(QUrl::FullyEncoded));
}

void SimpleBrowser::ReleaseView() {
    if (m_pView) {
        // The filter and the signals are cut first, so that deleting the view cannot call back
        // into a host that is being torn down.
        m_pPage->SetNavigationFilter({});
        m_pPage->disconnect(this);
        delete m_pView;  // and with it the page
    }
    // Create refuses to run while a view is set, so clearing the pointers also lets it be called
    // again.
    m_pView = nullptr;
    m_pPage = nullptr;
    m_bDocumentReady = false;
    m_strPendingHtml.clear();
    m_strWrittenHtml.clear();
    m_bLoading = false;
    m_bCommitPending = false;
}
