// The window's face, offscreen: the application's icon on every window, the window's own menu
// on the web views, the offline page and the menu when no server list came, and the focus mark
// on the skin's buttons.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "demo_translucent_dlg.h"
#include "files/crc32.h"
#include "flow/status_texts.h"
#include "launcher_texts.h"
#include "lists/remote_lists.h"
#include "message_box.h"
#include "progress_ex_dlg.h"
#include "scoped_player_config.h"
#include "temp_dir.h"
#include "test_server.h"

namespace {
template <typename F>
bool WaitUntil(F done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(10);
    return done();
}

// The menu the window has open, if any.
QMenu* OpenMenu() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) return menu;
    return nullptr;
}

QAction* Entry(QMenu* menu, const char* name) {
    for (QAction* action : menu->actions())
        if (action->objectName() == name) return action;
    return nullptr;
}

// The text of the page a view shows.
QString PageText(QWebEngineView* view) {
    QString text;
    bool done = false;
    view->page()->toPlainText([&](const QString& t) {
        text = t;
        done = true;
    });
    WaitUntil([&] { return done; }, 5000);
    return text;
}

class WindowFace : public ::testing::Test {
protected:
    ScopedPlayerConfig playerConfig;
    TempDir site, game;
    std::unique_ptr<TestServer> server;
    int boxes = 0;

    void SetUp() override {
        SetMessageBoxHandler([this](const QString&, const QString&, MessageIcon, bool) {
            ++boxes;
            return true;
        });
        WriteFile(site / "index.html", "<html><body style='height:100%'>feed</body></html>");
        WriteFile(site / "slide/slider.html", "<html><body>slides</body></html>");
        WriteFile(game / kItemTablePath, "table");
        const auto crc = CCrc32::Compute("table", 5);
        WriteFile(site / "Launcher/svl.evp",
                  "\"Rồng Thiêng\" \"" + ChecksumTextUpper(crc) + "\" \"-s 1\" \"i1.7z\"\r\n");
        WriteFile(site / "Launcher/ipl.evp", "");
        WriteFile(site / "Launcher/vsl.evp", "");
        server = std::make_unique<TestServer>(site.path());
    }
    void TearDown() override { SetMessageBoxHandler({}); }

    LauncherSettings Settings() {
        LauncherSettings s;
        s.updateBaseUrl = server->base();
        s.siteBaseUrl = server->base();
        s.gameDir = game.path();
        return s;
    }
};
}  // namespace

TEST_F(WindowFace, EveryWindowShowsTheApplicationsIcon) {
    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    window.show();
    const QIcon app = QApplication::windowIcon();
    ASSERT_FALSE(app.isNull());
    // The sizes a taskbar and Alt+Tab draw, each from its own image.
    for (int size : {16, 32, 48, 128})
        EXPECT_TRUE(app.availableSizes().contains(QSize(size, size)));
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_FALSE(window.Panel()->windowIcon().isNull());
    window.OpenSettings();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d != &window && d->isVisible())
                dialog = d;
        return dialog != nullptr;
    }));
    EXPECT_FALSE(dialog->windowIcon().isNull());
    EXPECT_EQ(dialog->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    dialog->reject();
}

TEST_F(WindowFace, ARightClickOnTheNewsOpensTheWindowsMenu) {
    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    window.show();
    SimpleBrowser& feed = window.Panel()->FeedView();
    ASSERT_TRUE(WaitUntil(
        [&] { return feed.view()->url().toString().contains("zorv=feed") && !feed.IsBusy(); }));
    QTest::qWait(300);  // laid out and painted
    QWidget* input = feed.view()->focusProxy();
    ASSERT_NE(input, nullptr);
    QTest::mouseClick(input, Qt::RightButton, {}, QPoint(20, 20));
    ASSERT_TRUE(WaitUntil([] { return OpenMenu() != nullptr; }, 5000));
    QMenu* menu = OpenMenu();
    EXPECT_NE(Entry(menu, "settings"), nullptr);  // the window's, not the web engine's
    for (QAction* action : menu->actions()) EXPECT_NE(action->text(), "Back");
    menu->close();
}

TEST_F(WindowFace, WithoutListsTheOfflinePageSaysSoAndTheMenuFetchesThemAgain) {
    server->SetRule("*", R"({"drop_after": 0})");  // the server and the site cannot be reached
    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    window.show();
    EXPECT_EQ(boxes, 1);  // the stop-icon box before the windows, as the system has it
    CProgressExDlg* panel = window.Panel();
    EXPECT_FALSE(panel->HaveLists());
    QWebEngineView* feed = panel->FeedView().view();
    ASSERT_TRUE(WaitUntil([&] {
        return feed->url().path() == "/offline/offline.html" && !panel->FeedView().IsBusy();
    })) << feed->url().toString().toStdString();
    const QString offline = PageText(feed);
    EXPECT_FALSE(offline.contains(QString::fromUtf8("Bạn vẫn có thể chọn máy chủ")))
        << offline.toStdString();
    EXPECT_TRUE(offline.contains(QString::fromUtf8(texts::kMenuReloadLists)))
        << offline.toStdString();

    // Still down: the entry says so on the status line and stays offered.
    std::unique_ptr<QMenu> menu(window.CreateContextMenu());
    QAction* reload = Entry(menu.get(), "reload-lists");
    ASSERT_NE(reload, nullptr);
    EXPECT_EQ(reload->text(), QString::fromUtf8(texts::kMenuReloadLists));
    reload->trigger();
    EXPECT_EQ(panel->StatusLine()->text(), QString::fromUtf8(status::kServerUnreachable));
    EXPECT_FALSE(panel->StatusLine()->Detail().isEmpty());
    EXPECT_EQ(boxes, 1);

    // Back: the panel fills in, the entry goes, the views try the site again.
    server->Reset();
    menu.reset(window.CreateContextMenu());
    Entry(menu.get(), "reload-lists")->trigger();
    EXPECT_TRUE(panel->HaveLists());
    EXPECT_EQ(panel->StatusLine()->text(), QString::fromUtf8(texts::kListsReloaded));
    EXPECT_FALSE(panel->ServerButton(0)->isHidden());
    EXPECT_EQ(panel->ServerButton(0)->text(), QString::fromUtf8("Rồng Thiêng"));
    EXPECT_TRUE(panel->ServerButton(0)->isChecked());  // the item table matches
    EXPECT_TRUE(panel->ServerButton(1)->isHidden());
    menu.reset(window.CreateContextMenu());
    EXPECT_EQ(Entry(menu.get(), "reload-lists"), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return feed->url().toString().contains("zorv=feed"); }));
}

TEST_F(WindowFace, TheFocusedButtonShowsAMarkOnTheSkin) {
    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto region = [&](CTranslucentButton& button) {
        return window.ComposedImage().copy(button.geometry().adjusted(-2, -2, 2, 2));
    };
    window.PlayButton().clearFocus();
    window.QuitButton().clearFocus();
    QTest::qWait(50);
    const QImage playPlain = region(window.PlayButton());
    const QImage quitPlain = region(window.QuitButton());
    for (CTranslucentButton* button :
         {&window.PlayButton(), &window.QuitButton(), &window.MinimizeButton()}) {
        const QImage plain = region(*button);
        button->setFocus(Qt::TabFocusReason);
        QTest::qWait(50);
        EXPECT_NE(region(*button), plain) << button->geometry().x();
    }
    // The mark follows the focus: Play and Close look as before once it has gone on.
    EXPECT_EQ(region(window.PlayButton()), playPlain);
    EXPECT_EQ(region(window.QuitButton()), quitPlain);
}
