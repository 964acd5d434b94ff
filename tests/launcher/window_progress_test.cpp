// What the status line and the progress bar show over time while the window updates or repairs
// a folder, offscreen, against a site made by zorv-publish on the test server: one progress line
// for the run under the version's name, a pause that is no downloading time, a retry's countdown
// that stays until the next try, a failed run's last line in the player's words, and a repair
// with the same line and bar as an update.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "demo_translucent_dlg.h"
#include "flow/delivery_texts.h"
#include "flow/status_texts.h"
#include "lists/launcher_state.h"
#include "message_box.h"
#include "progress_ex_dlg.h"
#include "publish_fixture.h"
#include "scoped_player_config.h"

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kPiece = 1 << 20;
const QString kCountdown = QString::fromUtf8("Mất kết nối, thử lại sau ");

// What the panel showed at one moment.
struct Sample {
    double at;  // seconds since the run began
    QString line;
    int bar;
    int barMax;
};

// The status line and the bar, read every 20 ms while `until` is false.
class Watch {
public:
    explicit Watch(CDemoTranslucentDlg& window) : window_(window) { clock_.start(); }

    bool Until(const std::function<bool()>& until, int ms = 60000) {
        QDeadlineTimer deadline(ms);
        while (!until() && !deadline.hasExpired()) {
            QTest::qWait(20);
            Take();
        }
        return until();
    }
    void For(int ms) {
        Until([] { return false; }, ms);
    }
    void Take() {
        const QProgressBar* bar = window_.Panel()->ProgressBar();
        samples.push_back({clock_.elapsed() / 1000.0, window_.Panel()->StatusLine()->text(),
                           bar->value(), bar->maximum()});
    }
    double Now() const { return clock_.elapsed() / 1000.0; }

    std::vector<Sample> samples;

private:
    CDemoTranslucentDlg& window_;
    QElapsedTimer clock_;
};

bool IsProgressLine(const QString& line) {
    return line.startsWith("Downloading... ");
}

// The speed a progress line shows, in KB a second.
double SpeedOf(const QString& line) {
    const auto match = QRegularExpression(R"(\|  ([0-9.]+)Kb/sec$)").match(line);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class WindowProgress : public PublishFixture {
protected:
    ScopedPlayerConfig playerConfig;
    fs::path game = work / "game";
    GameTree v1, v2;
    std::unique_ptr<TestServer> server;

    void SetUp() override {
        SetMessageBoxHandler(
            [](const QString&, const QString&, MessageIcon, bool) { return true; });
    }
    void TearDown() override { SetMessageBoxHandler({}); }

    // Version 1 of four packs of `packBytes` installed from the site; with `update`, a version 2
    // in which all four changed.
    void Prepare(std::size_t packBytes, bool update) {
        for (int i = 1; i <= 4; ++i) {
            const std::string name = "data/pack" + std::to_string(i) + ".dds";
            v1[name] = {RandomBytes(packBytes, i)};
            v2[name] = {RandomBytes(packBytes, 10 + i)};
        }
        v1["client.exe"] = v2["client.exe"] = {"#!/bin/sh\n", 0755};
        WriteTree(work / "v1", v1);
        WriteTree(work / "v2", v2);
        fs::create_directories(work / "empty");
        WriteFile(work / "item.csv", "1,item\n");
        ASSERT_EQ(Publish("init " + Q(Site())), 0) << out;
        ASSERT_EQ(Publish("version " + Q(Site()) + " --from " + Q(work / "empty") + " --to " +
                          Q(work / "v1")),
                  0)
            << out;
        ASSERT_EQ(Publish("server " + Q(Site()) + " --name S --item-table " + Q(work / "item.csv") +
                          " --arg -s"),
                  0)
            << out;
        server = std::make_unique<TestServer>(Site());
        fs::create_directories(game);
        ASSERT_EQ(RunCommand(std::string(ZORV_UPDATE_BINARY) + " --base-url " + server->base() +
                             " --dir " + Q(game) + " --server 1 --no-launch --no-retry >" +
                             Q(work / "update.txt") + " 2>&1"),
                  0)
            << ReadFile(work / "update.txt");
        if (update) {
            ASSERT_EQ(Publish("version " + Q(Site()) + " --from " + Q(work / "v1") + " --to " +
                              Q(work / "v2")),
                      0)
                << out;
        }
        server->Reset();
    }

    LauncherSettings Settings() {
        LauncherSettings s;
        s.updateBaseUrl = server->base();
        s.siteBaseUrl = server->base();
        s.gameDir = game;
        s.clientRunner = "/bin/true";
        s.retry.maxTries = 3;
        s.retry.timeScale = 0.5;  // waits of 0.5 and 1 s
        return s;
    }

    std::uint64_t Bytes(const GameTree& tree) const {
        std::uint64_t total = 0;
        for (const auto& [rel, file] : tree) total += file.bytes.size();
        return total;
    }
};
}  // namespace

TEST_F(WindowProgress, FourFilesAtOnceShowOneLineAndAPauseIsNoDownloadingTime) {
    Prepare(1200 * 1000, true);
    server->SetRule("/Launcher/delivery/*", R"({"trickle": 200000})");
    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    window.show();
    window.Panel()->ServerButton(0)->click();
    Watch watch(window);
    window.OnPlay();
    ASSERT_TRUE(watch.Until([&] {
        const Sample& s = watch.samples.empty() ? Sample{} : watch.samples.back();
        return s.barMax > 1 && s.bar > s.barMax / 4;
    })) << watch.samples.back().line.toStdString();
    const double pausedAt = watch.Now();
    window.PauseDownload();
    watch.For(3000);
    const double resumedAt = watch.Now();
    window.ResumeDownload();
    // Up to date, the client starts and the window ends.
    ASSERT_TRUE(watch.Until([&] { return !window.isVisible(); }))
        << watch.samples.back().line.toStdString();
    QTest::qWait(50);
    watch.Take();

    // One name, one total: the bytes the run has to fetch, never more than the new files hold.
    QString total;
    std::vector<double> before, after;
    int lastBar = 0;
    for (const Sample& s : watch.samples) {
        SCOPED_TRACE(s.line.toStdString());
        if (s.at > pausedAt + 0.3 && s.at < resumedAt)
            EXPECT_EQ(s.line, QString::fromUtf8(status::kPaused));  // nothing over the pause
        if (!IsProgressLine(s.line)) continue;
        EXPECT_GE(s.bar, lastBar);  // the bar never goes back while the run downloads
        lastBar = s.bar;
        EXPECT_TRUE(s.line.startsWith("Downloading... version 2 - "));
        const QString shown = s.line.section("  |  ", 1, 1).section('/', 1);
        if (total.isEmpty()) total = shown;
        EXPECT_EQ(shown, total);
        if (s.at > 0.8 && s.at < pausedAt) before.push_back(SpeedOf(s.line));
        if (s.at > resumedAt + 0.5 && s.at < resumedAt + 2.0) after.push_back(SpeedOf(s.line));
    }
    ASSERT_FALSE(total.isEmpty());
    EXPECT_GT(total.chopped(2).toULongLong(), 0u);
    EXPECT_LE(total.chopped(2).toULongLong() * 1024, Bytes(v2));
    // The paused seconds do not drag the speed down once the download goes on.
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_GE(Median(after), 0.6 * Median(before))
        << "before " << Median(before) << ", after " << Median(after);
    EXPECT_EQ(watch.samples.back().bar, 0);
    for (const auto& [rel, file] : v2) EXPECT_TRUE(ReadFile(game / rel) == file.bytes) << rel;
}

TEST_F(WindowProgress, ALostConnectionCountsDownUntilTheNextTryThenEndsInThePlayersWords) {
    Prepare(1200 * 1000, true);
    server->SetRule("/Launcher/delivery/*", R"({"trickle": 150000})");
    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    window.show();
    window.Panel()->ServerButton(0)->click();
    Watch watch(window);
    window.OnPlay();
    ASSERT_TRUE(watch.Until([&] {
        const Sample& s = watch.samples.empty() ? Sample{} : watch.samples.back();
        return s.barMax > 1 && s.bar > s.barMax / 5;
    }));
    server.reset();  // the update server goes away in the middle of the download
    ASSERT_TRUE(watch.Until([&] { return !window.WorkerRunning(); }));
    QTest::qWait(50);
    watch.Take();

    // From the first countdown on, no progress line covers it for the length of its wait.
    const auto first = std::find_if(watch.samples.begin(), watch.samples.end(),
                                    [](const Sample& s) { return s.line.startsWith(kCountdown); });
    ASSERT_NE(first, watch.samples.end());
    for (auto s = first; s != watch.samples.end() && s->at < first->at + 0.4; ++s)
        EXPECT_TRUE(s->line.startsWith(kCountdown))
            << s->at - first->at << " s: " << s->line.toStdString();
    // The run ends on what happened, in the player's words; the technical text is behind it.
    StatusLabel* line = window.Panel()->StatusLine();
    EXPECT_EQ(line->text(), QString::fromUtf8(status::kConnectionLost));
    EXPECT_TRUE(line->Detail().contains("127.0.0.1")) << line->Detail().toStdString();
    EXPECT_TRUE(line->ToolTipText().contains(line->Detail()));
    EXPECT_EQ(watch.samples.back().bar, 0);
    EXPECT_EQ(window.QuitButton().text(), QString::fromUtf8(status::kCloseAfterError));
    EXPECT_TRUE(window.PlayButton().isEnabled());
    for (const auto& [rel, file] : v1) EXPECT_TRUE(ReadFile(game / rel) == file.bytes) << rel;
}

TEST_F(WindowProgress, ARepairShowsTheProgressLineAndTheBarAsAnUpdateDoes) {
    Prepare(4 * kPiece + 777, false);
    // Two damaged pieces of one file: fetched by range, the only download of the repair.
    std::string pack = ReadFile(game / "data/pack2.dds");
    pack.replace(kPiece + 10, 4096, std::string(4096, 'Z'));
    pack.replace(2 * kPiece + 10, 4096, std::string(4096, 'Z'));
    WriteFile(game / "data/pack2.dds", pack);
    server->SetRule("/Launcher/delivery/objects/*", R"({"trickle": 600000})");
    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    window.show();
    Watch watch(window);
    window.StartRepair();
    ASSERT_TRUE(watch.Until([&] { return !window.WorkerRunning(); }));
    QTest::qWait(50);
    watch.Take();

    const auto halfWay = std::find_if(watch.samples.begin(), watch.samples.end(), [](auto& s) {
        return IsProgressLine(s.line) && s.bar > 0 && s.bar < s.barMax;
    });
    ASSERT_NE(halfWay, watch.samples.end()) << "no progress while the repair downloads";
    EXPECT_TRUE(halfWay->line.startsWith("Downloading... version 1 - "))
        << halfWay->line.toStdString();
    EXPECT_EQ(watch.samples.back().line, QString::fromUtf8(status::kRepairDone));
    EXPECT_EQ(watch.samples.back().bar, 0);
    EXPECT_TRUE(ReadFile(game / "data/pack2.dds") == v1["data/pack2.dds"].bytes);
}
