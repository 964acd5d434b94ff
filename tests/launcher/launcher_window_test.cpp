// The launcher's windows offscreen: start-up order and its results, Play, Close, and the
// worker's updates reaching the panel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <set>

#include "control_id.h"
#include "demo_translucent_dlg.h"
#include "files/crc32.h"
#include "flow/status_texts.h"
#include "gui_state.h"
#include "launcher_texts.h"
#include "lists/launcher_state.h"
#include "lists/list_cache.h"
#include "lists/remote_lists.h"
#include "message_box.h"
#include "progress_ex_dlg.h"
#include "qt_update_ui.h"
#include "temp_dir.h"
#include "test_server.h"

namespace {
// One message box as the code asked for it. The fixture's handler appends them in order, so
// boxes[0] is the first one shown.
struct Box {
    QString caption, text;
    MessageIcon icon;
    bool yesNo;
};

// The checksum in the text form that the server list carries. The tests put it into svl.evp so
// that a row matches, or fails to match, the item table in the game folder.
std::string Crc(const std::string& s) {
    return ChecksumTextUpper(CCrc32::Compute(s.data(), s.size()));
}

// Runs the event loop until `done` answers true or `ms` have passed; answers `done()`.
template <typename F>
bool WaitUntil(F done, int ms = 20000) {
    // `done` runs again after the loop, so a state reached right at the deadline still counts. It
    // may therefore be called once more after it has answered true and must bear repeating. The
    // wait goes through qWait because timers and queued calls need a running event loop.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(10);
    return done();
}

// A port on 127.0.0.1 where nothing listens: connections to it are refused.
int ClosedPort() {
    // Listening on port 0 makes the system pick a free port. The probe closes when the function
    // returns, which leaves that port without a listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Stands in for the desktop's browser and mail program.
class DesktopCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
    DesktopCatcher() {
        // Qt finds the slot by the name "Open" at run time, so it must stay an invokable slot of a
        // Q_OBJECT class under exactly this name; a rename would still compile.
        for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    // The handlers are global and point at this object, so they have to go before it does.
    ~DesktopCatcher() override {
        for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
    }
public slots:
    void Open(const QUrl& url) { urls.append(url); }

private:
    // "file" and "steam" are caught as well, so that a link wrongly handed to the desktop shows up
    // in `urls` instead of passing unnoticed.
    static constexpr const char* kSchemes[] = {"http", "https", "mailto", "file", "steam"};
};

// Serves `site` over HTTP and uses `game` as the game folder. Members are destroyed in reverse
// order, so the server goes while the folder it serves still exists. Tests that need other pages
// or lists write them into `site` before they create the window.
class LauncherWindow : public ::testing::Test {
protected:
    TempDir site, game;
    std::unique_ptr<TestServer> server;
    std::vector<Box> boxes;
    // What the handler answers to a box; a test sets it to false to say No.
    bool answer = true;

    void SetUp() override {
        // The handler is global and captures this fixture, so TearDown must clear it before the
        // fixture is gone.
        SetMessageBoxHandler(
            [this](const QString& caption, const QString& text, MessageIcon icon, bool yesNo) {
                boxes.push_back({caption, text, icon, yesNo});
                return answer;
            });
        WriteFile(site / "index.html", "<html><body>feed</body></html>");
        WriteFile(site / "slide/slider.html", "<html><body>slides</body></html>");
        // This content decides the preselected server: its checksum equals the one in the second
        // row below, so button index 1 is checked and g_nServer, which counts from 1, becomes 2.
        WriteFile(game / kItemTablePath, "table two");
        WriteFile(site / "Launcher/svl.evp", "\"Rồng Thiêng\" \"" + Crc("table one") +
                                                 "\" \"-s 1\" \"i1.7z\"\r\n"
                                                 "\"Phượng Hoàng\" \"" +
                                                 Crc("table two") +
                                                 "\" \"-s 2\" \"i2.7z\"\r\n"
                                                 "\"Kỳ Lân\" \"" +
                                                 Crc("table three") + "\" \"-s 3\" \"i3.7z\"\r\n");
        // Empty lists leave nothing to download. The tests that need a patch overwrite vsl.evp
        // before they create their window.
        WriteFile(site / "Launcher/ipl.evp", "");
        WriteFile(site / "Launcher/vsl.evp", "");
        server = std::make_unique<TestServer>(site.path());
    }
    void TearDown() override { SetMessageBoxHandler({}); }

    // `base` replaces only the address of the updates. The web pages still come from the test
    // server, so a test can make the lists fail while the site stays up.
    LauncherSettings Settings(const std::string& base = "") {
        LauncherSettings s;
        s.updateBaseUrl = base.empty() ? server->base() : base;
        s.siteBaseUrl = server->base();
        s.gameDir = game.path();
        return s;
    }
};
}  // namespace

TEST_F(LauncherWindow, StartUpShowsTheServersAndPreselectsTheMatch) {
    CDemoTranslucentDlg window(131, "PNG", Settings());
    // The lists are fetched and shown by the time Create() returns: the checks that follow don't
    // wait for anything.
    ASSERT_TRUE(window.Create());
    CProgressExDlg* panel = window.Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_pServerPanel, panel);
    EXPECT_EQ(g_pProgress, panel->ProgressBar());
    EXPECT_EQ(window.windowTitle(), "ZORV");
    EXPECT_EQ(window.size(), QSize(1290, 682));
    EXPECT_EQ(panel->size(), window.size());

    const QStringList names = {"Rồng Thiêng", "Phượng Hoàng", "Kỳ Lân"};
    // The panel has ten server buttons, with ids 1010 to 1019, however many rows the list holds.
    // The three rows fill the first three and the other seven stay hidden.
    for (int i = 0; i < 10; ++i) {
        auto* button = qobject_cast<QRadioButton*>(FindControl(panel, 1010 + i));
        ASSERT_NE(button, nullptr);
        // isVisibleTo() asks whether the button would show if the panel did. The window is not
        // shown in this test, so isVisible() would be false for shown and hidden buttons alike.
        EXPECT_EQ(button->isVisibleTo(panel), i < 3) << i;
        if (i < 3) {
            EXPECT_EQ(button->text(), names[i]);
        }
        EXPECT_EQ(button->isChecked(), i == 1) << i;
    }
    EXPECT_EQ(g_nServer, 2);
    // The web views took their placeholders' places and ids.
    EXPECT_NE(FindControl(panel, 1020), nullptr);
    EXPECT_EQ(FindControl(panel, 1020)->geometry(), QRect(648, 304, 444, 210));
    // Edges are mapped, not sizes: 309 + 419 units end at pixel 1092, not 1093.
    EXPECT_EQ(FindControl(panel, 1021)->geometry(), QRect(464, 138, 628, 159));
    // The server list is the first thing asked of the server, ahead of the pages for the web
    // views.
    EXPECT_EQ(server->RequestedPaths().front(), "/Launcher/svl.evp");
    // Buttons at the template's places, sized to their images.
    EXPECT_EQ(window.PlayButton().geometry(), QRect(482, 499, 142, 52));
    EXPECT_EQ(window.QuitButton().geometry(), QRect(1052, 59, 38, 39));
    EXPECT_EQ(window.MinimizeButton().geometry(), QRect(1022, 72, 27, 27));

    // A click on another server records it and clears the rest.
    QTest::mouseClick(panel->ServerButton(2), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_EQ(g_nServer, 3);
    EXPECT_FALSE(panel->ServerButton(1)->isChecked());
    EXPECT_TRUE(panel->ServerButton(2)->isChecked());

    // Arrow keys choose the next shown server, round the group, and skip the hidden ones.
    const struct {
        Qt::Key key;
        int server;
    } keys[] = {{Qt::Key_Down, 1}, {Qt::Key_Right, 2}, {Qt::Key_Up, 1}, {Qt::Key_Left, 3}};
    // Server 3 is chosen at the start. Down wraps round to 1, Right goes on to 2, Up goes back to
    // 1 and Left wraps round to 3. The key goes to the button chosen at that moment, so a step
    // that fails also changes where the next one starts.
    for (const auto& k : keys) {
        QTest::keyClick(panel->ServerButton(g_nServer - 1), k.key);
        EXPECT_EQ(g_nServer, k.server);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(panel->ServerButton(i)->isChecked(), i == k.server - 1) << i;
    }
}

TEST_F(LauncherWindow, ListFailureShowsOneStopBoxAndPlayRefuses) {
    // Only the update address is refused here, so the failure concerns the lists and not the web
    // pages.
    CDemoTranslucentDlg window(131, "PNG", Settings("http://127.0.0.1:1"));
    ASSERT_TRUE(window.Create());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageIcon::Stop);
    EXPECT_EQ(boxes[0].caption, "launcher_tests");
    EXPECT_TRUE(boxes[0].text.contains("127.0.0.1")) << boxes[0].text.toStdString();
    // In the player's words first, the technical text under them; no kept lists to offer.
    EXPECT_TRUE(boxes[0].text.startsWith(QString::fromUtf8(texts::kListsUnreachable)));
    EXPECT_FALSE(boxes[0].text.contains(QString::fromUtf8(texts::kSavedListsUsed)));
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(window.Panel()->ServerButton(i)->isVisibleTo(window.Panel()));
    EXPECT_NE(FindControl(window.Panel(), 1021), nullptr);  // the web views are there all the same
    // The status line speaks of kept lists only when there are some; this fresh game folder has
    // none.
    EXPECT_EQ(window.Panel()->StatusLine()->text(), "");

    // With no list there is no chosen server, so Play ends in a box and starts no worker.
    window.OnPlay();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, status::kNoServer);
    EXPECT_FALSE(window.WorkerRunning());
}

TEST_F(LauncherWindow, CloseQuitsOrAsksDuringAPatch) {
    CDemoTranslucentDlg window(131, "PNG", Settings());
    window.Create();
    window.show();
    // A run is imitated by setting its visible state by hand; there is no worker behind it. That
    // is why Play is enabled again straight after the Yes below, whereas with a real worker it has
    // to wait.
    g_bUpdating = true;
    g_pProgress->setValue(40);
    window.PlayButton().setEnabled(false);

    answer = false;
    window.OnQuit();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, status::kAskCancel);
    EXPECT_TRUE(boxes[0].yesNo);
    EXPECT_EQ(g_bCancel, 0);
    EXPECT_TRUE(window.isVisible());

    answer = true;
    // Yes cancels the update but doesn't close the window: it takes another Close, with no update
    // going, to do that.
    window.OnQuit();
    EXPECT_EQ(g_bCancel, 1);
    EXPECT_TRUE(window.PlayButton().isEnabled());
    EXPECT_EQ(g_pProgress->value(), 0);
    EXPECT_TRUE(window.isVisible());

    g_bUpdating = false;
    QTest::mouseClick(&window.QuitButton(), Qt::LeftButton, {}, QPoint(19, 19));
    // Still two boxes: without an update Close asks nothing.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(LauncherWindow, ALaunchEndsTheLauncherEvenWithTheQuestionOpen) {
    SetMessageBoxHandler({});  // the real box, with its own event loop
    CDemoTranslucentDlg window(131, "PNG", Settings());
    window.Create();
    window.show();
    g_bUpdating = true;
    // The globals outlive a test, and the one above leaves this at 1. Without the reset, the check
    // at the end would say nothing about this question.
    g_bCancel = 0;
    // Close pressed during the last step; the client starts while the question is open.
    QtUpdateUi ui(&window);
    // OnQuit() blocks in the box's own event loop, so the client's start has to come from a timer
    // that fires inside that loop.
    QTimer::singleShot(200, &window, [&] { ui.ClientStarted(); });
    bool hung = false;
    // If ClientStarted() failed to end the box, OnQuit() would never return. Closing the box from
    // here frees it, and `hung` turns that into a failed check.
    QTimer::singleShot(10000, &window, [&] {  // never hang the suite
        hung = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w)) box->done(QMessageBox::No);
    });
    window.OnQuit();
    EXPECT_FALSE(hung);
    EXPECT_EQ(g_bCancel, 0);  // taken as No: nothing cancelled
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), CDemoTranslucentDlg::kClientStarted);
    g_bUpdating = false;
}

TEST_F(LauncherWindow, AnArchiveOfUnknownSizeLeavesTheBarEmptyNotBusy) {
    CDemoTranslucentDlg window(131, "PNG", Settings());
    window.Create();
    QtUpdateUi ui(&window);
    // A size of 0 stands for unknown. Passed straight on, it would give the bar equal bounds,
    // which Qt draws as an endless busy animation. The position of 5000 has no size to be measured
    // against, so the bar stays at 0.
    ui.SetProgressRange(0);
    ui.SetProgressPos(5000);
    // Lets whatever the two calls may have queued arrive before the bar is read.
    QCoreApplication::processEvents();
    EXPECT_LT(g_pProgress->minimum(), g_pProgress->maximum());  // equal bounds: busy animation
    EXPECT_EQ(g_pProgress->value(), 0);
}

TEST_F(LauncherWindow, PlayUpdatesThePanelAndEndsAfterTheLaunch) {
    // One version patch, sent slowly enough to watch, then the client.
    TempDir src;
    // The archive is stored uncompressed, so it is about as large as this. At 1,500,000 bytes a
    // second it takes around one second, long enough for the 5 ms timer to see the bar move.
    std::string blob(1500000, '\0');
    // Varied bytes that come out the same on every run. For i = 1, 2654435761 >> 13 is 324027,
    // whose low byte is 0xBB.
    for (std::size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<char>((i * 2654435761u) >> 13);
    WriteFile(src / "data/big.bin", blob);
    std::filesystem::create_directories(site / "Launcher/dat");
    Make7z(site / "Launcher/dat/patch1.7z", src.path(), {"data"}, "-mx0");
    WriteFile(site / "Launcher/vsl.evp", "\"patch1.7z\"");
    server->SetRule("/Launcher/dat/patch1.7z", R"({"trickle": 1500000})");
    // A shell script under the client's name: it can be started directly, provided it has the
    // execute permission given on the next line.
    WriteFile(game / "client.exe", "#!/bin/sh\necho \"$@\" > args.txt\n");
    std::filesystem::permissions(game / "client.exe", std::filesystem::perms::owner_all);

    CDemoTranslucentDlg window(131, "PNG", Settings());
    window.Create();
    std::set<std::string> statuses;
    int maxProgress = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Only the first 15 characters are kept, because the rest of the text may change as the
        // download goes on. "Downloading... " with its last blank is exactly 15 long.
        statuses.insert(window.Panel()->StatusLine()->text().left(15).toStdString());
        maxProgress = std::max(maxProgress, g_pProgress->value());
    });
    watch.start(5);
    // DoModal() below blocks until the window ends, so the presses are scheduled before it and run
    // in its event loop.
    QTimer::singleShot(50, &window, [&] {
        QTest::mouseClick(&window.PlayButton(), Qt::LeftButton, {}, QPoint(70, 26));
        window.OnPlay();  // a second press while the run goes starts nothing more
    });
    // reject() ends DoModal() with another result than kClientStarted, so a run that gets stuck
    // fails the check.
    QTimer::singleShot(20000, &window, [&] { window.reject(); });  // never hang the suite
    EXPECT_EQ(window.DoModal(), CDemoTranslucentDlg::kClientStarted);
    EXPECT_TRUE(statuses.count("Downloading... ")) << statuses.size();
    EXPECT_GT(maxProgress, 0);
    // The bar counts in bytes: its maximum is the size of the archive.
    EXPECT_EQ(g_pProgress->maximum(),
              static_cast<int>(std::filesystem::file_size(site / "Launcher/dat/patch1.7z")));
    EXPECT_EQ(ReadFile(game / "game.ver"), "1");
    EXPECT_EQ(ReadFile(game / "data/big.bin"), blob);
    int fetches = 0;
    // Adds 1 for each request for the patch. Two would mean that the second press started a run of
    // its own.
    for (const auto& p : server->RequestedPaths()) fetches += p == "/Launcher/dat/patch1.7z";
    EXPECT_EQ(fetches, 1);
}

TEST_F(LauncherWindow, TheQuestionAnswersInVietnameseAndShowsItsWholeCaption) {
    SetMessageBoxHandler({});  // the real box
    const struct {
        const char* press;  // the button's text, or null for Escape
        bool answer;
    } cases[] = {{"Có", true}, {"Không", false}, {nullptr, false}};
    for (const auto& c : cases) {
        QStringList buttons;
        int width = 0, needed = 0;
        // ShowMessageBox() blocks, so the box is read and answered from a timer that fires in its
        // event loop. Capturing locals by reference works because this happens before the call
        // returns.
        QTimer::singleShot(100, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                width = box->width();
                needed = MessageBoxWidthForCaption(box->fontMetrics(), box->windowTitle());
                QAbstractButton* pressed = nullptr;
                for (QAbstractButton* button : box->buttons()) {
                    buttons << button->text();
                    // `pressed` stays null when Escape is wanted, and also when no button has the
                    // text. In the second case Escape answers No, which the row for "Có" then
                    // reports as a failure.
                    if (c.press && button->text() == QString::fromUtf8(c.press)) pressed = button;
                }
                if (pressed) {
                    pressed->click();
                } else {
                    QTest::keyClick(box, Qt::Key_Escape);
                }
            }
        });
        // Captures nothing, because it can fire long after the locals of this round are gone.
        QTimer::singleShot(10000, [] {  // never hang the suite
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w)) box->done(0);
        });
        const bool answer =
            ShowMessageBox(nullptr, status::kAskCancel, MessageIcon::Question, true);
        EXPECT_EQ(answer, c.answer) << (c.press ? c.press : "Escape");
        // The order of the buttons depends on the platform's style, so they are sorted before
        // comparing.
        buttons.sort();
        EXPECT_EQ(buttons, QStringList({"Có", "Không"}));
        EXPECT_GE(width, needed);
        // The width needed must exceed that of the caption's text alone: the title bar holds more
        // than the text.
        EXPECT_GT(needed, QFontMetrics(QApplication::font()).horizontalAdvance("launcher_tests"));
    }
}

TEST_F(LauncherWindow, CloseYesStopsARealRunAndPlayWaitsForTheWorker) {
    // A version patch trickled out slowly enough to be cancelled in the middle.
    TempDir src;
    // A million bytes at 20,000 a second would take about 50 seconds, so the cancel is sure to
    // fall inside the download.
    std::string blob(1000000, '\0');
    for (std::size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<char>((i * 2654435761u) >> 13);
    WriteFile(src / "data/big.bin", blob);
    std::filesystem::create_directories(site / "Launcher/dat");
    Make7z(site / "Launcher/dat/patch1.7z", src.path(), {"data"}, "-mx0");
    WriteFile(site / "Launcher/vsl.evp", "\"patch1.7z\"");
    server->SetRule("/Launcher/dat/patch1.7z", R"({"trickle": 20000})");

    CDemoTranslucentDlg window(131, "PNG", Settings());
    window.Create();
    window.show();
    window.OnPlay();
    // Waits for all the signs of a running download together. With only g_bUpdating set, the bar
    // could still be at 0 and its fall to 0 after the cancel would prove nothing.
    ASSERT_TRUE(WaitUntil([&] {
        return g_bUpdating && !window.PlayButton().isEnabled() && g_pProgress->value() > 0;
    })) << "the download did not start";

    answer = true;
    window.OnQuit();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, status::kAskCancel);
    EXPECT_EQ(g_pProgress->value(), 0);
    // The worker has not been heard from since: Play must still wait for it.
    EXPECT_FALSE(window.PlayButton().isEnabled());
    EXPECT_TRUE(window.isVisible());

    // Once the worker's end has been handled, Play comes back and the run's state is cleared.
    ASSERT_TRUE(WaitUntil([&] { return window.PlayButton().isEnabled(); }));
    EXPECT_FALSE(window.WorkerRunning());
    EXPECT_FALSE(g_bUpdating);
    // A cancelled patch leaves neither its version number nor its files in the game folder.
    EXPECT_NE(ReadFile(game / "game.ver"), "1");
    EXPECT_FALSE(std::filesystem::exists(game / "data/big.bin"));

    // Nothing runs now: Close closes.
    window.OnQuit();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(LauncherWindow, WithoutTheServerTheKeptListsOfferTheServers) {
    {
        // A start with the server up stores the lists in the game folder. The block ends this
        // window before the next is made, since both work through the same globals.
        CDemoTranslucentDlg window(131, "PNG", Settings());
        ASSERT_TRUE(window.Create());
    }
    ASSERT_TRUE(LoadListCache(game.path()));
    // Copied now, because the second start sets the global again; it must end up with the same
    // text although nothing could be fetched.
    const std::u16string loaded = g_strServerList;

    CDemoTranslucentDlg window(131, "PNG", Settings("http://127.0.0.1:1"));
    ASSERT_TRUE(window.Create());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageIcon::Stop);
    EXPECT_TRUE(boxes[0].text.startsWith(QString::fromUtf8(texts::kListsUnreachable)));
    EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(texts::kSavedListsUsed)));
    EXPECT_TRUE(boxes[0].text.contains("127.0.0.1")) << boxes[0].text.toStdString();
    EXPECT_EQ(window.Panel()->StatusLine()->text(), QString::fromUtf8(texts::kUsingSavedLists));
    EXPECT_EQ(g_strServerList, loaded);
    const QStringList names = {"Rồng Thiêng", "Phượng Hoàng", "Kỳ Lân"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(window.Panel()->ServerButton(i)->isVisibleTo(window.Panel())) << i;
        EXPECT_EQ(window.Panel()->ServerButton(i)->text(), names[i]);
    }
    EXPECT_EQ(g_nServer, 2);  // the item table still picks its server
}

// Every text fits the status line as the panel's font draws it: the offline text whole, a long
// error from the server cut with "…" (whole in text() and in the run log).
TEST_F(LauncherWindow, TheStatusLineDrawsEveryTextWithinItsWidth) {
    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    StatusLabel* line = window.Panel()->StatusLine();
    // The 220 extra letters make the text far wider than the line, whichever font the panel gets.
    const QString longError =
        QString::fromUtf8("Không tải được tập tin cập nhật: ") + QString(220, QChar(u'ữ'));
    const struct {
        QString text;
        bool whole;
    } cases[] = {
        {QString::fromUtf8(texts::kUsingSavedLists), true},
        {QString::fromUtf8(status::kDownloaded), true},
        {longError, false},
    };
    for (const auto& c : cases) {
        line->setText(c.text);
        // ShownText() is what gets drawn and text() what was set. They differ only when the text
        // had to be cut, which is what `whole` says for each row.
        const QString shown = line->ShownText();
        EXPECT_LE(line->fontMetrics().horizontalAdvance(shown), line->contentsRect().width())
            << c.text.toStdString();
        EXPECT_EQ(shown == c.text, c.whole) << shown.toStdString();
        EXPECT_EQ(line->text(), c.text);
    }
    // The label still holds the long error, the last row of the table.
    EXPECT_TRUE(line->ShownText().endsWith(QChar(0x2026)));
}

TEST_F(LauncherWindow, WebViewsStayDarkAndShowTheirOwnPageWhenTheSiteIsDown) {
    LauncherSettings settings = Settings();
    // Only the site is down: the lists still come from the test server, so the window starts
    // without a box.
    settings.siteBaseUrl = "http://127.0.0.1:" + std::to_string(ClosedPort());
    CDemoTranslucentDlg window(131, "PNG", settings);
    window.Create();
    window.show();
    const QColor dark(0x04, 0x08, 0x0E);
    for (SimpleBrowser* host : {static_cast<SimpleBrowser*>(&window.Panel()->FeedView()),
                                static_cast<SimpleBrowser*>(&window.Panel()->SliderView())}) {
        QWebEngineView* view = host->view();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->page()->backgroundColor(), dark);
        // Both conditions are needed: the address alone may already name the offline page while it
        // is still loading, and the title is read next.
        EXPECT_TRUE(WaitUntil([&] {
            return view->url() == QUrl("qrc:/offline/offline.html") && !host->IsBusy();
        })) << view->url().toString().toStdString();
        EXPECT_EQ(view->title(), "Không có kết nối");
    }
}

TEST_F(LauncherWindow, APageWithoutABackgroundPaintsOnTheDarkPane) {
    CDemoTranslucentDlg window(131, "PNG", Settings());
    window.Create();
    window.show();
    QWebEngineView* view = window.Panel()->FeedView().view();
    ASSERT_TRUE(WaitUntil([&] {
        return view->title() != "" && !window.Panel()->FeedView().IsBusy() &&
               view->url().toString().contains("zorv=feed");
    }));
    // The test's feed page sets no background: what shows behind its text is the pane's colour.
    const QPoint corner(view->width() - 5, view->height() - 5);
    QColor seen;
    // Painting can lag behind loading, so the pixel is read again for up to five seconds. The
    // result is ignored because the check below can name the colour that was seen.
    WaitUntil(
        [&] {
            seen = view->grab().toImage().pixelColor(corner);
            return seen == QColor(0x04, 0x08, 0x0E);
        },
        5000);
    EXPECT_EQ(seen, QColor(0x04, 0x08, 0x0E)) << seen.name().toStdString();
}

TEST_F(LauncherWindow, LinksForANewWindowGoToTheDesktopBrowserOnlyWhenClicked) {
    const std::string base = server->base();
    // Every link is a block 30 pixels high and the page has no margin, so link n, counted from 0,
    // has its middle at y = 15 + 30n. A change of the height or the order means changing the
    // clicks below.
    const auto link = [](const std::string& href, bool blank) {
        return "<a " + std::string(blank ? "target='_blank' " : "") + "href='" + href +
               "' style='display:block;height:30px'>link</a>";
    };
    WriteFile(site / "index.html",
              "<html><body style='margin:0'>" + link(base + "/news/1", true) +
                  link("file:///etc/hostname", true) + link("steam://run/1", true) +
                  link("mailto:help@zorv.invalid", true) + link("steam://run/2", false) +
                  link("mailto:sales@zorv.invalid", false) +
                  link(base + "/slide/slider.html", false) + "<script>window.open('" + base +
                  "/popup');</script></body></html>");
    // Made before the window, so that the handlers are in place when the page runs its
    // window.open.
    DesktopCatcher desktop;
    CDemoTranslucentDlg window(131, "PNG", Settings());
    window.Create();
    window.show();
    SimpleBrowser& feed = window.Panel()->FeedView();
    ASSERT_TRUE(WaitUntil(
        [&] { return feed.view()->url().toString().contains("zorv=feed") && !feed.IsBusy(); }));
    QTest::qWait(300);  // laid out and painted
    // QWebEngineView takes its input through a child widget, its focus proxy. Clicks sent to the
    // view itself would not reach the page.
    QWidget* input = feed.view()->focusProxy();
    ASSERT_NE(input, nullptr);
    // y runs 15, 45, 75, 105, 135, 165: one click on each of the first six links. The seventh is
    // left for the end because it takes the view to another page.
    for (int y = 15; y < 180; y += 30) QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(10, y));
    EXPECT_TRUE(WaitUntil([&] { return desktop.urls.size() >= 3; }, 10000));
    // Three addresses are expected, but the wait above ends at the third. This leaves time for an
    // unwanted fourth to show itself.
    QTest::qWait(500);
    // Web pages and mail only, and only what was clicked: never a file or another program's
    // scheme, never the page's own window.open.
    EXPECT_EQ(desktop.urls,
              QList<QUrl>({QUrl(QString::fromStdString(base + "/news/1")),
                           QUrl("mailto:help@zorv.invalid"), QUrl("mailto:sales@zorv.invalid")}));
    EXPECT_TRUE(feed.view()->url().toString().contains("zorv=feed"));  // still the news
    // A plain link to a web page stays in the view.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(10, 195));
    EXPECT_TRUE(
        WaitUntil([&] { return feed.view()->url().path() == "/slide/slider.html"; }, 10000));
    EXPECT_EQ(desktop.urls.size(), 3);
}

#include "launcher_window_test.moc"
