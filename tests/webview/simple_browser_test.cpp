// SimpleBrowser and SimpleBrowser_Example against pages served on 127.0.0.1.
#include "simple_browser.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

#include "browser_page.h"
#include "recording_parent.h"
#include "simple_browser_example.h"
#include "test_server.h"

namespace {
constexpr int kWait = 30000;  // ms; a first page can take long on a busy machine
constexpr int kPlaceholderId = 1020;

// A parent with a placeholder at (25, 36) inside a nested frame, and a host put over it.
struct Fixture {
    RecordingParent parent;
    std::unique_ptr<SimpleBrowser> host;  // goes before the parent, as when a panel holds it

    // The host starts without a parent and gets one only in Create(). Deleting it first also takes
    // it off the parent's child list, so the parent does not delete it again.
    explicit Fixture(std::unique_ptr<SimpleBrowser> browser = std::make_unique<SimpleBrowser>())
        : host(std::move(browser)) {
        parent.resize(640, 480);
        // The nesting makes the host map coordinates between widgets: 20 + 5 = 25 and 30 + 6 = 36
        // in the parent.
        auto* frame = new QWidget(&parent);
        frame->setGeometry(20, 30, 600, 440);
        auto* placeholder = new QLabel(QStringLiteral("web page"), frame);
        placeholder->setProperty(SimpleBrowser::kControlIdProperty, kPlaceholderId);
        placeholder->setGeometry(5, 6, 400, 300);
        // Qt does not show a child added to a window that is already visible, so the host has to
        // show itself.
        parent.show();
    }

    // Kept apart from the constructor so that a test can set handlers, colours or answers before
    // the view exists.
    bool Create() { return host->CreateOverPlaceholder(&parent, kPlaceholderId); }

    // The host shows its blank page once it is committed; its load ends a little later, and
    // a test that counts notifications starts after that.
    bool WaitBlankLoaded() {
        const QString blank = QStringLiteral("about:blank");
        return QTest::qWaitFor([&] { return parent.Has(BrowserEvent::DocumentComplete, blank); },
                               kWait);
    }
};

// Closes and counts every modal dialog that opens, so that a dialog cannot hang the test.
class DialogWatch {
public:
    DialogWatch() {
        // A modal dialog runs its own event loop, and the timer still fires in it. That is what
        // lets this code close a dialog while the call that opened it is blocked.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++m_nShown;
                modal->close();
            }
        });
        m_timer.start(20);
    }
    int shown() const { return m_nShown; }

private:
    QTimer m_timer;
    int m_nShown = 0;
};
}  // namespace

// Qt Test runs the private slots in the order declared here. It calls initTestCase() once, init()
// before each test and each data row, and takes the rows of a test from the slot with the same
// name plus _data.
class SimpleBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void replacesPlaceholderAndFollowsSize();
    void missingPlaceholderGivesFalseAndLaterCallsDoNothing();
    void topLevelNavigationCompletesAndSetsReady();
    void pageNavigationsAreReported();
    void subFrameRaisesNothing();
    void parentCancelStopsPlainHostOnly_data();
    void parentCancelStopsPlainHostOnly();
    void silentViewShowsNoDialog();
    void writesHtmlAndHtmlResources();
    void printsBetweenPrintHooks();
    void newWindowRequestsGoToTheHandler();
    void unreachableSiteShowsTheFallbackPage();

private:
    // Navigates and waits for the page's DocumentComplete.
    void Load(Fixture& f, const QString& path);

    // The shared test server's answers, as Qt text.
    QString Url(const QString& path) const {
        return QString::fromStdString(m_server->url(path.toStdString()));
    }
    QStringList RequestedPaths() const {
        QStringList paths;
        for (const auto& p : m_server->RequestedPaths()) paths << QString::fromStdString(p);
        return paths;
    }

    // One server serves all the tests; only its request log is cleared between them.
    std::unique_ptr<TestServer> m_server;
};

void SimpleBrowserTest::initTestCase() {
    m_server = std::make_unique<TestServer>(ZORV_WEBVIEW_TEST_PAGES);
}

void SimpleBrowserTest::init() {
    // Without this, a check that a page was not requested could fail because of an earlier test.
    m_server->Reset();
}

// The wait is satisfied by any record already kept for this URL, so clear the records before
// loading the same page a second time. A timeout marks the test as failed but returns only from
// this function, not from its caller.
void SimpleBrowserTest::Load(Fixture& f, const QString& path) {
    const QString url = Url(path);
    f.host->Navigate(url);
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.Has(BrowserEvent::DocumentComplete, url), kWait);
}

void SimpleBrowserTest::replacesPlaceholderAndFollowsSize() {
    Fixture f;
    // QPointer turns null when its widget is deleted. No events run before the check below, so the
    // placeholder has to be gone when CreateOverPlaceholder() returns, not deleted later.
    QPointer<QWidget> placeholder = f.parent.findChild<QLabel*>();

    QVERIFY(f.Create());

    QVERIFY(placeholder.isNull());
    QCOMPARE(f.host->parentWidget(), &f.parent);
    QCOMPARE(f.host->geometry(), QRect(25, 36, 400, 300));
    // The host takes over the placeholder's id, which is also the idFrom of its notifications.
    QCOMPARE(f.host->property(SimpleBrowser::kControlIdProperty).toInt(), kPlaceholderId);
    QVERIFY(f.host->isVisible());
    QVERIFY(f.host->view());
    QCOMPARE(f.host->view()->geometry(), QRect(0, 0, 400, 300));

    // A visible widget gets its resize event inside the call, so the view's size can be compared
    // without waiting. The view's origin stays (0, 0) because it is relative to the host, even
    // when the host moves.
    f.host->resize(310, 220);
    QCOMPARE(f.host->view()->geometry(), QRect(0, 0, 310, 220));
    f.host->setGeometry(7, 9, 500, 123);
    QCOMPARE(f.host->view()->geometry(), QRect(0, 0, 500, 123));

    // A host holds one view.
    QVERIFY(!f.host->Create(QRect(0, 0, 10, 10), &f.parent, 7));
}

void SimpleBrowserTest::missingPlaceholderGivesFalseAndLaterCallsDoNothing() {
    Fixture f;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));

    // No control has the id 1021, so there is nothing to replace.
    QVERIFY(!f.host->CreateOverPlaceholder(&f.parent, 1021));
    QVERIFY(!SimpleBrowser().Create(QRect(0, 0, 10, 10), nullptr, 1));

    QVERIFY(f.parent.findChild<QLabel*>());  // the other control is untouched
    QVERIFY(!f.host->parentWidget());
    QVERIFY(!f.host->view());
    // From here each call has no view to act on. The page exists on the server, so a navigation
    // that slipped through would show in the request log.
    f.host->Navigate(Url("/page.html"));
    f.host->SetSilent(true);
    f.host->WriteHtml(QStringLiteral("<p>x</p>"));
    f.host->LoadHtmlResource(1);
    f.host->ClearDocument();
    f.host->GoBack();
    f.host->GoHome();
    f.host->Refresh();
    f.host->SetPrintFile(pdf);
    f.host->Print(QStringLiteral("h"), QStringLiteral("f"));
    QVERIFY(!f.host->view());
    // The children are searched as well, to catch a view that was created but is not returned by
    // view().
    QVERIFY(f.host->findChildren<QWebEngineView*>().isEmpty());
    QVERIFY(!f.host->IsDocumentReady());
    QVERIFY(!f.host->IsBusy());
    QVERIFY(f.host->GetLocationURL().isEmpty());
    QVERIFY(f.host->GetLocationName().isEmpty());
    QVERIFY(f.parent.records.isEmpty());
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(RequestedPaths().isEmpty());
}

void SimpleBrowserTest::topLevelNavigationCompletesAndSetsReady() {
    Fixture f;
    QVERIFY(f.Create());
    QTRY_VERIFY_WITH_TIMEOUT(f.host->IsDocumentReady(), kWait);
    QCOMPARE(f.host->GetLocationURL(), QStringLiteral("about:blank"));
    QVERIFY(f.parent.Has(BrowserEvent::NavigateComplete2, QStringLiteral("about:blank")));
    // The ready flag can be set before the blank page's DocumentComplete arrives. Waiting for that
    // record keeps it out of the counts taken after the clear.
    QVERIFY(f.WaitBlankLoaded());

    const QString url = Url("/page.html");
    f.parent.records.clear();
    f.host->Navigate(url);
    // Navigate() has to drop the flag before it returns; no event has run since the call.
    QVERIFY(!f.host->IsDocumentReady());
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.Has(BrowserEvent::DocumentComplete, url), kWait);

    QVERIFY(f.host->IsDocumentReady());
    QVERIFY(!f.host->IsBusy());
    QCOMPARE(f.host->GetLocationURL(), url);
    QCOMPARE(f.host->GetLocationName(), QStringLiteral("First page"));
    const auto& r = f.parent;
    // The blank page may still send a late title or status text; nothing of
    // the navigation itself comes before its BeforeNavigate2.
    const qsizetype start = r.IndexOf(BrowserEvent::BeforeNavigate2, url);
    // IndexOf() answers -1 for a missing record, so this has to hold before the order checks below
    // mean anything.
    QVERIFY(start >= 0);
    for (qsizetype i = 0; i < start; ++i) {
        const BrowserEvent code = r.records[i].hdr.code;
        QVERIFY(code == BrowserEvent::TitleChange || code == BrowserEvent::StatusTextChange ||
                code == BrowserEvent::ProgressChange);
    }
    // Each position has to be greater than the one before, which also proves that the record
    // exists, as -1 would fail. The order is BeforeNavigate2, DownloadBegin, NavigateComplete2,
    // DownloadComplete, DocumentComplete.
    QVERIFY(r.IndexOf(BrowserEvent::DownloadBegin) > start);
    QVERIFY(r.IndexOf(BrowserEvent::NavigateComplete2, url) >
            r.IndexOf(BrowserEvent::DownloadBegin));
    QVERIFY(r.IndexOf(BrowserEvent::DownloadComplete) > r.IndexOf(BrowserEvent::NavigateComplete2));
    QVERIFY(r.IndexOf(BrowserEvent::DocumentComplete) > r.IndexOf(BrowserEvent::DownloadComplete));
    QCOMPARE(r.Count(BrowserEvent::NavigateComplete2), 1);
    QCOMPARE(r.Count(BrowserEvent::DocumentComplete), 1);
    QVERIFY(r.HasTitle(QStringLiteral("First page")));
    // This reference points into the list and holds only while no record is added, so nothing that
    // runs events may come between here and its last use.
    const BrowserNotification& before = r.records[start];
    QVERIFY(before.strFrame.isEmpty());
    QVERIFY(before.strHeaders.isEmpty());
    QVERIFY(!before.pPostData);
    QCOMPARE(before.nPostDataSize, 0);
    bool reachedFull = false;
    for (const BrowserNotification& n : r.records) {
        QCOMPARE(n.hdr.pFrom, f.host.get());
        QCOMPARE(n.hdr.idFrom, kPlaceholderId);
        if (n.hdr.code != BrowserEvent::ProgressChange) continue;
        QCOMPARE(n.nProgressMax, 100);
        // One report of 100 is enough, and it need not be the last one.
        reachedFull = reachedFull || n.nProgress == 100;
    }
    QVERIFY(reachedFull);

    // URLs are reported as sent, escapes kept.
    const QString escaped = Url("/page.html?q=a%20b&v=%E1%BB%87");
    // QUrl's default text form would decode the %20 to a space and %E1%BB%87 to a letter, and
    // neither would match the string sent.
    f.parent.records.clear();
    f.host->Navigate(escaped);
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.Has(BrowserEvent::DocumentComplete, escaped), kWait);
    QVERIFY(f.parent.Has(BrowserEvent::BeforeNavigate2, escaped));
    QVERIFY(f.parent.Has(BrowserEvent::NavigateComplete2, escaped));
    QCOMPARE(f.host->GetLocationURL(), escaped);
    // Returns to the first page so that the next navigation repeats the current URL.
    f.host->Navigate(url);
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.Has(BrowserEvent::DocumentComplete, url), kWait);

    // The same URL again changes no URL, and still completes and sets the flag.
    f.parent.records.clear();
    f.host->Navigate(url);
    QVERIFY(!f.host->IsDocumentReady());
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.Has(BrowserEvent::DocumentComplete, url), kWait);
    // A load that leaves the URL as it is must still be reported, and just once.
    QCOMPARE(f.parent.Count(BrowserEvent::NavigateComplete2), 1);
    QVERIFY(f.host->IsDocumentReady());
}

void SimpleBrowserTest::pageNavigationsAreReported() {
    Fixture f;
    QVERIFY(f.Create());
    Load(f, "/page.html");

    // Hovering the link shows its address as the status text.
    QWidget* input = f.host->view()->focusProxy();
    QVERIFY(input);
    // The web view takes its input through its focus proxy, so the mouse event goes to that widget
    // rather than to the view.
    QTest::mouseMove(input, QPoint(60, 60));
    const QString second = Url("/second.html");
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(f.parent.records.begin(), f.parent.records.end(),
                                         [&](const BrowserNotification& n) {
                                             return n.hdr.code == BrowserEvent::StatusTextChange &&
                                                    n.strText == second;
                                         }),
                             kWait);

    // Clearing here serves two checks: the click's BeforeNavigate2 has to be record 0, and the
    // later Load() of the first page cannot be satisfied by its old DocumentComplete.
    f.parent.records.clear();
    f.host->view()->page()->runJavaScript(
        QStringLiteral("document.getElementById('link').click()"));
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.Has(BrowserEvent::DocumentComplete, second), kWait);
    QCOMPARE(f.parent.IndexOf(BrowserEvent::BeforeNavigate2, second), 0);
    QVERIFY(f.parent.Has(BrowserEvent::NavigateComplete2, second));
    QVERIFY(f.parent.HasTitle(QStringLiteral("Second page")));

    // A form post: Qt gives no post data to the navigation check, so none is reported.
    Load(f, "/page.html");
    f.parent.records.clear();
    const QString posted = Url("/posted.html");
    f.host->view()->page()->runJavaScript(
        QStringLiteral("document.getElementById('form').submit()"));
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.Has(BrowserEvent::DocumentComplete, posted), kWait);
    const qsizetype before = f.parent.IndexOf(BrowserEvent::BeforeNavigate2, posted);
    // Position 0 means that nothing was reported between the submit and its navigation check.
    QCOMPARE(before, 0);
    QVERIFY(!f.parent.records[before].pPostData);
    QCOMPARE(f.parent.records[before].nPostDataSize, 0);
    QVERIFY(f.parent.HasTitle(QStringLiteral("Posted")));
}

void SimpleBrowserTest::subFrameRaisesNothing() {
    Fixture f;
    QVERIFY(f.Create());
    QVERIFY(f.WaitBlankLoaded());
    f.parent.records.clear();

    const QString url = Url("/framed.html");
    f.host->Navigate(url);
    // The frame loads, then navigates itself and retitles the top page when it is in.
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.HasTitle(QStringLiteral("Inner loaded")), kWait);
    // The inner frame's title change and the top page's completion are separate events, so both
    // are awaited before anything is counted.
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.Has(BrowserEvent::DocumentComplete, url), kWait);

    const QStringList requested = RequestedPaths();
    // These requests prove that the frame really loaded and then navigated; otherwise the counts
    // of 1 below could hold simply because nothing happened in it.
    QVERIFY(requested.contains("/inner.html"));
    QVERIFY(requested.contains("/inner2.html"));
    for (const BrowserNotification& n : f.parent.records) {
        // Records that carry no URL are skipped; those that do may name only the top page.
        if (!n.strUrl.isEmpty()) QCOMPARE(n.strUrl, url);
    }
    QCOMPARE(f.parent.Count(BrowserEvent::BeforeNavigate2), 1);
    QCOMPARE(f.parent.Count(BrowserEvent::NavigateComplete2), 1);
    QCOMPARE(f.parent.Count(BrowserEvent::DocumentComplete), 1);
    QCOMPARE(f.host->GetLocationURL(), url);
}

void SimpleBrowserTest::parentCancelStopsPlainHostOnly_data() {
    QTest::addColumn<bool>("example");
    QTest::newRow("SimpleBrowser cancels") << false;
    QTest::newRow("SimpleBrowser_Example never cancels") << true;
}

void SimpleBrowserTest::parentCancelStopsPlainHostOnly() {
    QFETCH(bool, example);
    // The data row picks the host class, and the rest of the setup is the same for both.
    Fixture f(example ? std::make_unique<SimpleBrowser_Example>()
                      : std::make_unique<SimpleBrowser>());
    f.parent.answer = [](const BrowserNotification& n) -> long {
        // The bool becomes the long that is sent back: 1 asks the host to cancel, 0 lets the
        // navigation go on.
        return n.hdr.code == BrowserEvent::BeforeNavigate2 && n.strUrl.endsWith("/blocked.html");
    };
    QVERIFY(f.Create());
    Load(f, "/page.html");
    // The first page's DownloadComplete would otherwise end the wait below at once.
    f.parent.records.clear();

    const QString blocked = Url("/blocked.html");
    f.host->Navigate(blocked);
    // Cancelled or not, the load ends.
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.Has(BrowserEvent::DownloadComplete), kWait);
    QVERIFY(f.parent.Has(BrowserEvent::BeforeNavigate2, blocked));

    // This host ignores the parent's answer, so the page is requested, shown and reported like any
    // other.
    if (example) {
        QTRY_VERIFY_WITH_TIMEOUT(f.parent.Has(BrowserEvent::DocumentComplete, blocked), kWait);
        QVERIFY(f.parent.Has(BrowserEvent::NavigateComplete2, blocked));
        QVERIFY(f.host->IsDocumentReady());
        QCOMPARE(f.host->GetLocationURL(), blocked);
        QVERIFY(RequestedPaths().contains("/blocked.html"));
    } else {
        QVERIFY(!f.parent.Has(BrowserEvent::NavigateComplete2));
        QVERIFY(!f.parent.Has(BrowserEvent::DocumentComplete));
        // Navigate() cleared the flag and no document completed to set it again, although the view
        // still shows the previous page.
        QVERIFY(!f.host->IsDocumentReady());
        QCOMPARE(f.host->GetLocationURL(), Url("/page.html"));
        QVERIFY(!RequestedPaths().contains("/blocked.html"));
    }
}

void SimpleBrowserTest::silentViewShowsNoDialog() {
    Fixture f;
    DialogWatch watch;
    QVERIFY(f.Create());
    f.host->SetSilent(true);
    auto* page = qobject_cast<BrowserPage*>(f.host->view()->page());
    QVERIFY(page);
    // The spy has to be attached before the navigation, as the page's script calls its dialogs
    // while loading.
    QSignalSpy suppressed(page, &BrowserPage::dialogSuppressed);
    // DialogWatch sees only modal windows; comparing this count afterwards also catches a window
    // that is not modal.
    const int windows = QApplication::topLevelWidgets().size();

    f.host->Navigate(Url("/dialogs.html"));
    // The script ran to its end: confirm answered false, prompt null.
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.HasTitle(QStringLiteral("done false null")), kWait);

    QCOMPARE(watch.shown(), 0);
    QCOMPARE(suppressed.size(), 3);
    // Each signal carries the message text as its first argument, in the order the script asked.
    QCOMPARE(suppressed[0][0].toString(), QStringLiteral("hello"));
    QCOMPARE(suppressed[1][0].toString(), QStringLiteral("sure?"));
    QCOMPARE(suppressed[2][0].toString(), QStringLiteral("name?"));
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    QVERIFY(!RequestedPaths().contains("/second.html"));
}

void SimpleBrowserTest::writesHtmlAndHtmlResources() {
    Fixture f;
    QVERIFY(f.Create());
    QTRY_VERIFY_WITH_TIMEOUT(f.host->IsDocumentReady(), kWait);

    // Each write shows all the text written since the document was cleared.
    f.host->ClearDocument();
    // The title is split across the two writes, so "one two" can appear only if the second is
    // joined to the first.
    f.host->WriteHtml(QStringLiteral("<html><head><title>one"));
    f.host->WriteHtml(QStringLiteral(" two</title></head></html>"));
    QTRY_COMPARE_WITH_TIMEOUT(f.host->GetLocationName(), QStringLiteral("one two"), kWait);

    const struct {
        int id;
        QString title;
    } resources[] = {
        {1, QStringLiteral("Tiếng Việt có BOM")},  // UTF-16 with a byte-order mark
        {2, QStringLiteral("Chữ không BOM")},      // UTF-16 starting "<hTmL"
        {3, QStringLiteral("Café Latin-1")},       // single bytes
    };
    for (const auto& resource : resources) {
        // The title is compared as decoded text, so a resource read in the wrong encoding never
        // matches and the wait times out.
        f.host->LoadHtmlResource(resource.id);
        QTRY_COMPARE_WITH_TIMEOUT(f.host->GetLocationName(), resource.title, kWait);
    }

    // Showing the text the page already shows loads the same URL again: still written once.
    QTRY_VERIFY_WITH_TIMEOUT(!f.host->IsBusy(), kWait);
    // Resource 3 is the last one shown, so loading it again below repeats the same text.
    f.parent.records.clear();
    f.host->LoadHtmlResource(3);
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.Has(BrowserEvent::DocumentComplete), kWait);
    // This title marks the page. If the text were written a second time, the reload would bring
    // back the resource's own title and the last check would fail.
    f.host->view()->page()->runJavaScript(QStringLiteral("document.title = 'settled'"));
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.HasTitle(QStringLiteral("settled")), kWait);
    QVERIFY(f.parent.Count(BrowserEvent::BeforeNavigate2) <= 2);  // the clear and the write
    QCOMPARE(f.host->GetLocationName(), QStringLiteral("settled"));
}

void SimpleBrowserTest::printsBetweenPrintHooks() {
    Fixture f;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    QVERIFY(f.Create());
    Load(f, "/page.html");
    f.parent.records.clear();

    f.host->SetPrintFile(pdf);
    f.host->Print(QStringLiteral("Header"), QStringLiteral("Footer"));
    // Teardown closes the print job, so the file is read only after it has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(f.parent.Has(BrowserEvent::PrintTemplateTeardown), kWait);

    QCOMPARE(f.parent.IndexOf(BrowserEvent::PrintTemplateInstantiation), 0);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every PDF file starts with these five bytes, so this tells a real document from an empty or
    // partial file.
    QVERIFY(file.read(5) == "%PDF-");
}

int main(int argc, char** argv) {
    // Qt WebEngine needs shared OpenGL contexts, and the attribute has an effect only when set
    // before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    SimpleBrowserTest test;
    // qExec() returns the number of failed tests, so the exit code is 0 only when all pass.
    return QTest::qExec(&test, argc, argv);
}

void SimpleBrowserTest::newWindowRequestsGoToTheHandler() {
    Fixture f;
    QList<QPair<QUrl, bool>> requests;
    // The handler is installed before the view exists and must still be in force once it does.
    f.host->SetExternalLinkHandler([&](const QUrl& url, bool userInitiated) {
        requests.append({url, userInitiated});
    });
    QVERIFY(f.Create());
    Load(f, "/new_window.html");
    QTest::qWait(300);  // laid out
    QTest::mouseClick(f.host->view()->focusProxy(), Qt::LeftButton, {}, QPoint(10, 10));
    const QUrl target(Url("/target.html"));
    // The page's own popup may be reported first, so the whole list is searched for the clicked
    // target.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(requests.begin(), requests.end(),
                                         [&](const auto& r) { return r.first == target; }),
                             kWait);
    for (const auto& [url, userInitiated] : requests) {
        // The click is the player's; the page's own window.open on load is not.
        QVERIFY2(url == target || url == QUrl(Url("/popup.html")), qPrintable(url.toString()));
        // The flag has to be true for the target and false for the popup.
        QCOMPARE(userInitiated, url == target);
    }
    // Nothing was opened or loaded in its stead, and the view stays on its page.
    QCOMPARE(f.host->GetLocationURL(), Url("/new_window.html"));
    QVERIFY(!RequestedPaths().contains("/target.html"));
    QVERIFY(!RequestedPaths().contains("/popup.html"));
}

void SimpleBrowserTest::unreachableSiteShowsTheFallbackPage() {
    Fixture f;
    const QColor dark(1, 2, 3);
    // Colour and fallback page are set before Create(), so the host has to keep them and apply
    // them to the view it makes later.
    f.host->SetBackgroundColor(dark);
    f.host->SetFallbackPage(QUrl(Url("/fallback.html")));
    QVERIFY(f.Create());
    // Both surfaces are checked: the page's background, and the host widget behind the view.
    QCOMPARE(f.host->view()->page()->backgroundColor(), dark);
    QCOMPARE(f.host->palette().color(QPalette::Window), dark);
    QVERIFY(f.WaitBlankLoaded());

    QTcpServer probe;  // a port where nothing listens
    // Port 0 lets the system choose a free port. After close() a connection there is refused at
    // once, so the load fails quickly instead of timing out.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QString closed = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
    probe.close();
    f.host->Navigate(closed);
    // The host has to report the fallback's address, not the one that failed. The title is awaited
    // separately because it can arrive after the URL changes.
    QTRY_COMPARE_WITH_TIMEOUT(f.host->GetLocationURL(), Url("/fallback.html"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(f.host->GetLocationName(), QStringLiteral("fallback"), kWait);
}

#include "simple_browser_test.moc"
