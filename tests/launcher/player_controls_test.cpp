// The player's controls, offscreen: the window's context menu, pause and resume of a real
// download against the test server, quitting while paused, and the settings dialog (kept per
// user, the speed limit applied at once, the runner used by the next launch).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include "demo_translucent_dlg.h"
#include "download/download_folder.h"
#include "download/rate_limit.h"
#include "download/resume_record.h"
#include "files/crc32.h"
#include "flow/status_texts.h"
#include "gui_state.h"
#include "launcher_texts.h"
#include "lists/launcher_state.h"
#include "lists/remote_lists.h"
#include "message_box.h"
#include "progress_ex_dlg.h"
#include "scoped_player_config.h"
#include "settings_dialog.h"
#include "temp_dir.h"
#include "test_server.h"

namespace {
template <typename F>
bool WaitUntil(F done, int ms = 20000) {
    // The condition is checked once more after the loop, and that last answer is the result.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(10);
    return done();
}

std::string Crc(const std::string& s) {
    return ChecksumTextUpper(CCrc32::Compute(s.data(), s.size()));
}

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The actions of a menu by their object names, visible ones only.
QStringList Entries(QMenu* menu) {
    QStringList names;
    for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator()) names << action->objectName();
    return names;
}

// Finds hidden entries too, unlike Entries(), and answers null when the menu has none of that
// name.
QAction* Entry(QMenu* menu, const char* name) {
    for (QAction* action : menu->actions())
        if (action->objectName() == name) return action;
    return nullptr;
}

// The open popup menu, closed; answers its entries.
QStringList TakePopup() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // No entry is called "(none)", so a menu that failed to open shows up as a failed comparison
    // in the caller.
    if (!menu) return {"(none)"};
    // Read before the menu is closed, since closing may also be the end of it.
    const QStringList names = Entries(menu);
    menu->close();
    return names;
}

// Answers null as soon as no settings dialog is visible, even if a closed one still exists. The
// tests use that to wait for the dialog to close.
CSettingsDialog* OpenDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CSettingsDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// The item table matches the only server in the list, so that server is preselected and OnPlay()
// can run without a click. The player's settings go to a temporary folder of their own for each
// test.
class PlayerControls : public ::testing::Test {
protected:
    TempDir site, game;
    ScopedPlayerConfig playerConfig;
    const TempDir& config = playerConfig.folder();
    std::unique_ptr<TestServer> server;
    std::vector<QString> boxes;
    // What ServeSlowPatch() packed, kept to compare with the installed file.
    std::string blob;

    void SetUp() override {
        SetMessageBoxHandler([this](const QString&, const QString& text, MessageIcon, bool) {
            boxes.push_back(text);
            return true;  // Yes to "Hủy bỏ cập nhật?"
        });
        WriteFile(site / "index.html", "<html><body>feed</body></html>");
        WriteFile(site / "slide/slider.html", "<html><body>slides</body></html>");
        WriteFile(game / kItemTablePath, "table");
        WriteFile(site / "Launcher/svl.evp",
                  "\"Rồng Thiêng\" \"" + Crc("table") + "\" \"-s 1\" \"i1.7z\"\r\n");
        WriteFile(site / "Launcher/ipl.evp", "");
        WriteFile(site / "Launcher/vsl.evp", "");
        server = std::make_unique<TestServer>(site.path());
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        // The limit is shared by the whole process; left set, it would slow the downloads of later
        // tests.
        SetDownloadRateLimit(0);
    }

    // One version patch of about 3 MB, trickled out over about five seconds.
    void ServeSlowPatch() {
        TempDir src;
        blob = RandomBytes(3000000, 5);
        WriteFile(src / "data/big.bin", blob);
        std::filesystem::create_directories(site / "Launcher/dat");
        Make7z(site / "Launcher/dat/patch1.7z", src.path(), {"data"}, "-mx0");
        // The lists are read when a window is created, so this must be called before Create().
        WriteFile(site / "Launcher/vsl.evp", "\"patch1.7z\"");
        server->SetRule("/Launcher/dat/patch1.7z", R"({"trickle": 600000})");
    }

    std::filesystem::path Partial() const { return DownloadFolder(game.path()) / "patch1.7z"; }
    std::uintmax_t PartialSize() const {
        // With an error code a file that isn't there yet doesn't throw. It counts as 0 bytes, so
        // the waits for a partial download simply go on polling.
        std::error_code ec;
        const auto size = std::filesystem::file_size(Partial(), ec);
        return ec ? 0 : size;
    }
    // In the order they arrived: the first is the original download, later ones are resumed.
    std::vector<LoggedRequest> PatchRequests() const {
        std::vector<LoggedRequest> found;
        for (const auto& r : server->Requests())
            if (r.path == "/Launcher/dat/patch1.7z") found.push_back(r);
        return found;
    }

    LauncherSettings Settings() {
        LauncherSettings s;
        s.updateBaseUrl = server->base();
        s.siteBaseUrl = server->base();
        s.gameDir = game.path();
        return s;
    }

    QString Status(CDemoTranslucentDlg& window) { return window.Panel()->StatusLine()->text(); }

    // Pauses through the window's menu, as the player does.
    void PauseFromTheMenu(CDemoTranslucentDlg& window) {
        // The menu is built for the state at the time of the call and belongs to the caller, so a
        // change of state needs a new one.
        std::unique_ptr<QMenu> menu(window.CreateContextMenu());
        QAction* pause = Entry(menu.get(), "pause");
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(pause, nullptr);
        EXPECT_EQ(pause->text(), Text(texts::kMenuPause));
        pause->trigger();
    }
};
}  // namespace

TEST_F(PlayerControls, PauseStopsTheDownloadWithinASecondAndResumeGoesOnFromTheSameByte) {
    ServeSlowPatch();
    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    window.show();
    window.OnPlay();
    // 400,000 bytes take about two thirds of a second at 600,000 a second, which leaves most of
    // the 3 MB for after the resume.
    ASSERT_TRUE(WaitUntil([&] { return PartialSize() > 400000; })) << "the download did not start";

    // Started before the menu is built, so that the whole way from the menu to the paused status
    // has to fit in the second.
    QDeadlineTimer second(1000);
    PauseFromTheMenu(window);
    ASSERT_TRUE(WaitUntil([&] { return Status(window) == Text(status::kPaused); }, 1000))
        << Status(window).toStdString();
    EXPECT_FALSE(second.hasExpired());
    // Stopped, keeping its bytes and the record it resumes by.
    const std::uintmax_t kept = PartialSize();
    // Were the download still going, 800 ms would add some 480,000 bytes.
    QTest::qWait(800);
    EXPECT_EQ(PartialSize(), kept);
    EXPECT_TRUE(ReadResumeRecord(ResumeRecordPath(Partial())));
    EXPECT_TRUE(window.DownloadPaused());
    // A pause holds the worker instead of ending it; the run goes on from there when resumed.
    EXPECT_TRUE(window.WorkerRunning());
    EXPECT_GT(g_pProgress->value(), 0);  // the bar keeps its place

    // The menu now offers to resume.
    std::unique_ptr<QMenu> menu(window.CreateContextMenu());
    EXPECT_EQ(Entries(menu.get()), QStringList({"settings", "resume"}));
    EXPECT_EQ(Entry(menu.get(), "resume")->text(), Text(texts::kMenuResume));
    Entry(menu.get(), "resume")->trigger();
    EXPECT_FALSE(window.DownloadPaused());

    ASSERT_TRUE(WaitUntil([&] { return !window.WorkerRunning(); }, 30000));
    EXPECT_EQ(ReadFile(game / "game.ver"), "1");
    // Compared inside EXPECT_TRUE so that a failure doesn't print two files of 3 MB.
    EXPECT_TRUE(ReadFile(game / "data/big.bin") == blob);
    const auto requests = PatchRequests();
    ASSERT_EQ(requests.size(), 2u);
    // With 450,000 bytes kept this is "bytes=450000-": everything from the first byte not yet held
    // to the end.
    EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(kept) + "-");
    // If-Range makes the server send the rest only if the file is still the same. For a changed
    // file it would send the whole, so old and new bytes are never joined.
    EXPECT_FALSE(requests[1].ifRange.empty());
    // The bytes sent are exactly the ones that were lacking; nothing was fetched twice.
    EXPECT_EQ(
        requests[1].sent,
        static_cast<long long>(std::filesystem::file_size(site / "Launcher/dat/patch1.7z") - kept));
}

TEST_F(PlayerControls, QuittingWhilePausedKeepsThePartialDownloadForTheNextStart) {
    ServeSlowPatch();
    // Outside the block because the second window, further down, must ask for the bytes from here
    // on.
    std::uintmax_t kept = 0;
    {
        CDemoTranslucentDlg window(131, "PNG", Settings());
        ASSERT_TRUE(window.Create());
        window.show();
        window.OnPlay();
        ASSERT_TRUE(WaitUntil([&] { return PartialSize() > 300000; }));
        PauseFromTheMenu(window);
        ASSERT_TRUE(WaitUntil([&] { return Status(window) == Text(status::kPaused); }, 1000));
        kept = PartialSize();
        window.OnQuit();  // "Hủy bỏ cập nhật?": Yes
        ASSERT_EQ(boxes, std::vector<QString>({Text(status::kAskCancel)}));
        // The cancel has to reach a worker that is waiting in its pause. If it took effect only
        // after a resume, this would time out.
        ASSERT_TRUE(WaitUntil([&] { return !window.WorkerRunning(); }, 2000));
        EXPECT_TRUE(WaitUntil([&] { return Status(window) == Text(status::kCancelled); }, 2000))
            << Status(window).toStdString();
        window.OnQuit();  // nothing runs now: Close closes
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_EQ(PartialSize(), kept);
    EXPECT_TRUE(ReadResumeRecord(ResumeRecordPath(Partial())));

    // The next start asks only for the rest.
    server->SetRule("/Launcher/dat/patch1.7z", "{}");
    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    window.OnPlay();
    ASSERT_TRUE(WaitUntil([&] { return !window.WorkerRunning(); }, 30000));
    QTest::qWait(50);
    ASSERT_EQ(ReadFile(game / "game.ver"), "1") << Status(window).toStdString();
    EXPECT_TRUE(ReadFile(game / "data/big.bin") == blob);
    // The last request is the one of the second window. It goes on from what the first left on
    // disk, although nothing in memory was carried over.
    EXPECT_EQ(PatchRequests().back().range, "bytes=" + std::to_string(kept) + "-");
}

TEST_F(PlayerControls, TheContextMenuOffersWhatFitsTheMoment) {
    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    window.show();
    std::unique_ptr<QMenu> menu(window.CreateContextMenu());
    EXPECT_EQ(Entries(menu.get()), QStringList({"settings"}));  // no repair offered, no update
    EXPECT_EQ(Entry(menu.get(), "settings")->text(), Text(texts::kMenuSettings));

    // The repair, once the site offers it.
    int repairs = 0;
    // Setting an action makes the entry appear and setting an empty one takes it away again. The
    // menu is built anew after each change.
    window.SetRepairAction([&] { ++repairs; });
    menu.reset(window.CreateContextMenu());
    EXPECT_EQ(Entries(menu.get()), QStringList({"settings", "repair"}));
    QAction* repair = Entry(menu.get(), "repair");
    EXPECT_EQ(repair->text(), Text(texts::kMenuRepair));
    EXPECT_TRUE(repair->isEnabled());
    repair->trigger();
    EXPECT_EQ(repairs, 1);
    window.SetRepairAction({});
    menu.reset(window.CreateContextMenu());
    EXPECT_EQ(Entries(menu.get()), QStringList({"settings"}));

    // A right click on the skin, one on the panel over it, and Shift+F10 open it.
    QContextMenuEvent onSkin(QContextMenuEvent::Mouse, QPoint(200, 200),
                             window.mapToGlobal(QPoint(200, 200)));
    QApplication::sendEvent(&window, &onSkin);
    EXPECT_EQ(TakePopup(), QStringList({"settings"}));
    QWidget* status = window.Panel()->StatusLine();
    QContextMenuEvent onPanel(QContextMenuEvent::Mouse, QPoint(5, 5),
                              status->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(status, &onPanel);
    EXPECT_EQ(TakePopup(), QStringList({"settings"}));
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window, 2000);  // the panel may be the active one
    QWidget* active = QApplication::activeWindow() ? QApplication::activeWindow() : &window;
    QTest::keyClick(active, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(TakePopup(), QStringList({"settings"}));
}

TEST_F(PlayerControls, TheRepairWaitsWhileAnUpdateRuns) {
    ServeSlowPatch();
    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    // Does nothing, but it is a set action, which is all the menu needs to offer the repair.
    window.SetRepairAction([] {});
    window.OnPlay();
    ASSERT_TRUE(WaitUntil([&] { return PartialSize() > 0; }));
    std::unique_ptr<QMenu> menu(window.CreateContextMenu());
    // The repair stays in the menu while the update runs, but disabled.
    EXPECT_EQ(Entries(menu.get()), QStringList({"settings", "repair", "pause"}));
    EXPECT_FALSE(Entry(menu.get(), "repair")->isEnabled());
    // The handler answers Yes, which cancels the run; the worker is then waited for before the
    // window goes.
    window.OnQuit();
    ASSERT_TRUE(WaitUntil([&] { return !window.WorkerRunning(); }));
}

TEST_F(PlayerControls, SettingsAreKeptPerUserAndTheLimitAppliesAtOnce) {
    {
        CDemoTranslucentDlg window(131, "PNG", Settings());
        ASSERT_TRUE(window.Create());
        window.show();
        EXPECT_EQ(DownloadRateLimit(), 0u);  // none by default
        window.OpenSettings();
        // OpenSettings() returns with the dialog still open, so the test can go on and drive it.
        CSettingsDialog* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), Text(texts::kSettingsTitle));
        EXPECT_EQ(dialog->RateLimitBox()->text(), Text(texts::kSettingsNoLimit));
        EXPECT_EQ(dialog->RunnerEdit()->text(), "");
        EXPECT_EQ(dialog->RunnerEdit()->placeholderText(), Text(texts::kSettingsRunnerAutomatic));
        // By keyboard: the limit has the focus; Tab to the runner; Enter saves.
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 5000));
        QWidget* limit = dialog->RateLimitBox();
        EXPECT_TRUE(limit->hasFocus() || QApplication::focusWidget() == limit);
        // The box shows words in place of 0. Selecting them makes the typed digits replace them.
        dialog->RateLimitBox()->selectAll();
        QTest::keyClicks(dialog->RateLimitBox(), "500");
        QTest::keyClick(dialog->RateLimitBox(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog->RunnerEdit());
        QTest::keyClicks(dialog->RunnerEdit(), "wine-staging");
        QTest::keyClick(dialog->RunnerEdit(), Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return OpenDialog() == nullptr; }, 2000));
        // The dialog counts in units of 1024 bytes: 500 becomes 512,000, the number looked for in
        // the settings file below.
        EXPECT_EQ(DownloadRateLimit(), 500u * 1024);
        EXPECT_EQ(window.Player().rateLimit, 500u * 1024);
        EXPECT_EQ(window.Player().clientRunner, "wine-staging");
    }
    // Kept in the config folder, per user.
    const auto file = config / "zorv/zorv-launcher.ini";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(ReadFile(file).find("speed_limit=512000"), std::string::npos) << ReadFile(file);
    // Cleared so that the limit seen next can only have come from the file.
    SetDownloadRateLimit(0);

    // The next start takes them; Escape leaves them as they are.
    CDemoTranslucentDlg window(131, "PNG", Settings());
    // Checked before Create(): the constructor already loads the settings and applies the limit.
    EXPECT_EQ(DownloadRateLimit(), 500u * 1024);
    ASSERT_TRUE(window.Create());
    window.show();
    window.OpenSettings();
    CSettingsDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->RateLimitBox()->value(), 500);
    EXPECT_EQ(dialog->RunnerEdit()->text(), "wine-staging");
    dialog->RateLimitBox()->setValue(0);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return OpenDialog() == nullptr; }, 2000));
    EXPECT_EQ(DownloadRateLimit(), 500u * 1024);
    // Loaded from the file again, to show that Escape kept the 0 from being saved as well as from
    // being applied.
    EXPECT_EQ(PlayerSettings::Load().rateLimit, 500u * 1024);
}

TEST_F(PlayerControls, ThePlayersRunnerStartsTheClientOverTheBuilds) {
    TempDir bin;
    // Writes its arguments to a temporary name and then renames it, so ran.txt is complete the
    // moment it exists. The relative names also show that the client is started in the game
    // folder.
    WriteFile(bin / "runner", "#!/bin/sh\necho \"$*\" > ran.tmp\n/bin/mv ran.tmp ran.txt\n");
    std::filesystem::permissions(bin / "runner", std::filesystem::perms::owner_all);
    PlayerSettings player;
    player.clientRunner = (bin / "runner").string();
    // Saved before the window is made, because its constructor is what reads the settings.
    ASSERT_TRUE(player.Save());
    // Neither a script nor a Linux program, so it needs a runner.
    WriteFile(game / "client.exe", "MZ a Windows client");
    LauncherSettings settings = Settings();
    // Cannot be started, so ran.txt appears only if the player's choice wins over this one.
    settings.clientRunner = "/nonexistent/build-runner";
    CDemoTranslucentDlg window(131, "PNG", settings);
    ASSERT_TRUE(window.Create());
    window.OnPlay();
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(game / "ran.txt"); }))
        << window.Panel()->StatusLine()->text().toStdString() << " "
        << (boxes.empty() ? "" : boxes.back().toStdString());
    // rfind() with position 0 answers 0 only when the text begins this way: the client's name,
    // then the "-s 1" from the server's row, then further arguments.
    EXPECT_EQ(ReadFile(game / "ran.txt").rfind("client.exe -s 1 ", 0), 0u);
}
