// A child widget that shows one web view filling it: put in place of a placeholder control,
// navigated, made silent, sized with the widget, and released with it. The page's events become
// the ten virtual hooks below, whose default forms notify the parent widget when it implements
// IBrowserNotificationSink. A host held by value must die before its parent widget (hold it in
// the parent), since the parent deletes the children still left when it goes.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "browser_notification.h"

class BrowserPage;
class QWebEngineLoadingInfo;
class QWebEngineView;

class SimpleBrowser : public QWidget {
    Q_OBJECT
public:
    // The dynamic property that holds a control's numeric id.
    static constexpr const char* kControlIdProperty = "controlId";

    // No view yet: every operation below does nothing until Create succeeds.
    SimpleBrowser();
    ~SimpleBrowser() override;

    // Puts the view where parent's descendant with the dynamic property "controlId" ==
    // placeholderId was: takes its geometry (in parent's coordinates), deletes it and creates
    // the view there with the same controlId. False when parent has no such descendant.
    bool CreateOverPlaceholder(QWidget* parent, int placeholderId, Qt::WindowFlags flags = {});
    // Makes this widget parent's child at rect (parent coordinates) with controlId id, shows it
    // and creates the view inside it, starting on "about:blank". False without a parent, or when
    // this host already holds a view (a host holds one view; use one host per view).
    bool Create(const QRect& rect, QWidget* parent, int id, Qt::WindowFlags flags = {});

    // Top-level navigation to url. Clears the ready flag and the pending HTML even without a view.
    void Navigate(const QString& url);
    // Silent: none of the page's own dialogs (JavaScript alert, confirm, prompt; file choosers),
    // no new windows and no context menu.
    void SetSilent(bool silent);

    // The colour shown where the page has not painted yet (before its first frame, and behind a
    // document without a background of its own). Kept for a view created later.
    void SetBackgroundColor(const QColor& colour);
    // A page shown instead when a top-level load fails because the site cannot be reached (no
    // connection, no such host, a refused port, a bad certificate, a broken answer); Chromium's
    // own error pages are not shown then. An error page that the site itself sends with an HTTP
    // error status is shown as it comes. An empty URL: none.
    void SetFallbackPage(const QUrl& url);
    // Requests of the page to show a URL in a new window, and links to schemes the view does not
    // load, go to `handler` (see BrowserPage); without one, a silent view refuses new windows and
    // the rest is left to Qt.
    void SetExternalLinkHandler(std::function<void(const QUrl& url, bool userInitiated)> handler);

    // History and loading; GoHome goes to "about:blank".
    void GoBack();
    void GoForward();
    void GoHome();
    void Refresh();
    void Stop();
    // True from the start of a top-level load until it ends.
    bool IsBusy() const;
    // The page's title and URL; empty without a view.
    QString GetLocationName() const;
    QString GetLocationURL() const;

    // Replaces the document with an empty one and forgets the pending HTML.
    void ClearDocument();
    // Appends html to the pending HTML; once the document is ready the page shows all of the
    // pending HTML (each write shows the whole text written since the last Navigate or Clear).
    // Qt shows it by loading it as a data URL, so it is limited to about 2 MB.
    void WriteHtml(const QString& html);
    // Shows the Qt resource ":/HTML/<id>" (see HtmlResourceText for its encodings) in a cleared
    // document. A missing resource shows an empty document.
    void LoadHtmlResource(int id);
    // Prints the page to the PDF file named by SetPrintFile, between the two print hooks. Qt's
    // printing takes no header or footer text: both are ignored. Nothing without a file name.
    void Print(const QString& header, const QString& footer);
    void SetPrintFile(const QString& pdfPath) { m_strPrintFile = pdfPath; }
    // Qt has no print preview without a print dialog of the application's own: does nothing.
    void PrintPreview();

    // See DecodeFormData in form_data.h.
    static bool DecodeFormData(const QString& data, QStringList& names, QStringList& values);

    // True once the top-level document of the last Create or Navigate has been committed.
    bool IsDocumentReady() const { return m_bDocumentReady; }
    // The view (its page is a BrowserPage); null without a view.
    QWebEngineView* view() const { return m_pView; }

protected:
    // The hooks, called for top-level events only (a sub-frame's navigations and loads run
    // none). Their default forms send the parent a BrowserNotification of the hook's event (see
    // Notify). Where the events come from:
    // - BeforeNavigate2: the page's check of each main-frame navigation (Qt does not check one to
    //   "about:blank"). Qt tells the URL only: frame and headers are empty, postData is null and
    //   postDataSize 0. Answers true to cancel: by default when the parent's answer is non-zero.
    // - DownloadBegin, DownloadComplete: a top-level load starts, ends (a cancelled one too).
    // - NavigateComplete2: the document's URL changes, or a load of the URL already shown ends
    //   with a document. Sets the ready flag and writes the pending HTML first.
    // - DocumentComplete: a top-level load ends with a document, the page or an error page (not
    //   when it was cancelled, stopped or replaced).
    // - ProgressChange: the load's progress, 0 to 100 of 100.
    // - StatusTextChange: the address of the link under the mouse (empty when it leaves).
    // - TitleChange: the page's title.
    // - PrintTemplateInstantiation, PrintTemplateTeardown: a Print starts, its file is written.
    virtual bool OnBeforeNavigate2(const QString& url, const QString& frame, const char* postData,
                                   int postDataSize, const QString& headers);
    virtual void OnDocumentComplete(const QString& url);
    virtual void OnDownloadBegin();
    virtual void OnProgressChange(int progress, int progressMax);
    virtual void OnDownloadComplete();
    virtual void OnNavigateComplete2(const QString& url);
    virtual void OnStatusTextChange(const QString& text);
    virtual void OnTitleChange(const QString& text);
    virtual void OnPrintTemplateInstantiation();
    virtual void OnPrintTemplateTeardown();

    // Sends notification (its header filled in here) to the parent widget when the parent
    // implements IBrowserNotificationSink, and answers the parent's answer; 0 otherwise.
    long Notify(BrowserNotification notification);

    void resizeEvent(QResizeEvent* event) override;

private:
    void ConnectPage();
    void ApplyPageSettings();
    void ShowFallbackPage(const QWebEngineLoadingInfo& info);
    bool OnMainFrameNavigation(const QUrl& url);
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnUrlChanged(const QUrl& url);
    void CommitNavigation(const QUrl& url);
    void WritePendingHtml();
    void ReleaseView();

    QWebEngineView* m_pView = nullptr;  // child widget; owns m_pPage
    BrowserPage* m_pPage = nullptr;
    bool m_bDocumentReady = false;
    QString m_strPendingHtml;
    QString m_strWrittenHtml;  // what the document shows from the last write
    bool m_bLoading = false;
    bool m_bCommitPending = false;  // a top-level load started and its document is not yet in
    QString m_strPrintFile;
    QColor m_background;  // invalid: Qt's own
    QUrl m_fallbackPage;
    std::function<void(const QUrl&, bool)> m_externalLinkHandler;
};
