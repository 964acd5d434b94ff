// The repair from the window's menu, offscreen, against a site made by zorv-publish and a folder
// installed from it: the question names the size to download first; No changes nothing, Yes
// mends only what is bad (a damaged piece by range, a missing file whole).
#include <gtest/gtest.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QMenu>
#include <QTest>
#include <chrono>
#include <thread>

#include "demo_translucent_dlg.h"
#include "flow/delivery_texts.h"
#include "flow/status_texts.h"
#include "launcher_texts.h"
#include "message_box.h"
#include "progress_ex_dlg.h"
#include "publish_fixture.h"
#include "scoped_player_config.h"

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kPiece = 1 << 20;

template <typename F>
bool WaitUntil(F done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(10);
    return done();
}

class WindowRepair : public PublishFixture {
protected:
    ScopedPlayerConfig playerConfig;
    fs::path game = work / "game";
    GameTree tree;
    std::vector<QString> questions;
    bool answer = false;
    std::unique_ptr<TestServer> server;

    void SetUp() override {
        SetMessageBoxHandler([this](const QString&, const QString& text, MessageIcon, bool) {
            questions.push_back(text);
            return answer;
        });
        tree = {{"data/big.dat", {RandomBytes(4 * kPiece + 777, 3)}},
                {"data/table.csv", {"1,một\n2,hai\n"}},
                {"client.exe", {"#!/bin/sh\n", 0755}}};
        WriteTree(work / "v1", tree);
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
        server->Reset();
    }
    void TearDown() override { SetMessageBoxHandler({}); }

    LauncherSettings Settings() {
        LauncherSettings s;
        s.updateBaseUrl = server->base();
        s.siteBaseUrl = server->base();
        s.gameDir = game;
        return s;
    }

    // Starts the repair from the window's menu, as the player does, and waits for its end.
    void RepairFromTheMenu(CDemoTranslucentDlg& window) {
        std::unique_ptr<QMenu> menu(window.CreateContextMenu());
        QAction* repair = nullptr;
        for (QAction* action : menu->actions())
            if (action->objectName() == "repair") repair = action;
        ASSERT_NE(repair, nullptr) << "a folder installed from delivery data is offered a repair";
        ASSERT_TRUE(repair->isEnabled());
        repair->trigger();
        EXPECT_FALSE(window.PlayButton().isEnabled());  // one job on the game folder at a time
        ASSERT_TRUE(WaitUntil([&] { return !window.WorkerRunning(); }));
        QTest::qWait(50);  // the end of the run, handled on this thread
        EXPECT_TRUE(window.PlayButton().isEnabled());
    }

    long long ObjectBytes(bool ranged) const {
        long long sent = 0;
        for (const LoggedRequest& r : server->Requests())
            if (r.path.find("/delivery/objects/") != std::string::npos && r.range.empty() != ranged)
                sent += r.sent;
        return sent;
    }
};
}  // namespace

TEST_F(WindowRepair, AsksWithTheSizeFirstAndMendsOnlyWhatIsBadOnYes) {
    std::string big = ReadFile(game / "data/big.dat");
    big.replace(2 * kPiece + 10, 4096, std::string(4096, 'Z'));
    WriteFile(game / "data/big.dat", big);
    fs::remove(game / "data/table.csv");

    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    window.show();
    const auto damaged = Contents(game);  // with the lists the window has kept
    const auto status = [&] { return window.Panel()->StatusLine()->text(); };

    // No: nothing fetched, nothing changed.
    RepairFromTheMenu(window);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].startsWith("Cần tải về ")) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(" MB để sửa 2 tập tin game")) << questions[0].toStdString();
    EXPECT_EQ(status(), QString::fromUtf8(status::kRepairDeclined));
    EXPECT_EQ(Contents(game), damaged);
    EXPECT_EQ(ObjectBytes(true) + ObjectBytes(false), 0);

    // Yes: the damaged piece by range, the missing file whole, then every file holds.
    answer = true;
    RepairFromTheMenu(window);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1], questions[0]);
    EXPECT_EQ(status(), QString::fromUtf8(status::kRepairDone));
    for (const auto& [rel, file] : tree) EXPECT_TRUE(ReadFile(game / rel) == file.bytes) << rel;
    EXPECT_GT(ObjectBytes(true), 0);
    EXPECT_LT(ObjectBytes(true), static_cast<long long>(kPiece + 4096));

    // All hold now: the check says so and asks nothing.
    RepairFromTheMenu(window);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(status(), QString::fromUtf8(status::kFilesSound));
}

TEST_F(WindowRepair, PauseHoldsTheRepairsDownloadAndResumeGoesOnByRange) {
    fs::remove(game / "data/big.dat");
    server->SetRule("/Launcher/delivery/objects/*", R"({"trickle": 600000})");
    answer = true;
    CDemoTranslucentDlg window(131, "PNG", Settings());
    ASSERT_TRUE(window.Create());
    window.show();
    const auto status = [&] { return window.Panel()->StatusLine()->text(); };
    window.StartRepair();
    ASSERT_TRUE(WaitUntil([&] { return status().startsWith("Downloading"); }, 10000))
        << status().toStdString();
    QTest::qWait(2500);  // a piece or two checked

    std::unique_ptr<QMenu> menu(window.CreateContextMenu());
    QAction* pause = nullptr;
    for (QAction* action : menu->actions())
        if (action->objectName() == "pause") pause = action;
    ASSERT_NE(pause, nullptr);
    pause->trigger();
    ASSERT_TRUE(WaitUntil([&] { return status() == QString::fromUtf8(status::kPaused); }, 1000))
        << status().toStdString();
    QTest::qWait(800);
    EXPECT_EQ(status(), QString::fromUtf8(status::kPaused));  // no progress line over it
    EXPECT_TRUE(window.WorkerRunning());

    window.ResumeDownload();
    ASSERT_TRUE(WaitUntil([&] { return !window.WorkerRunning(); }));
    QTest::qWait(50);
    EXPECT_EQ(status(), QString::fromUtf8(status::kRepairDone));
    EXPECT_TRUE(ReadFile(game / "data/big.dat") == tree["data/big.dat"].bytes);
    std::vector<std::string> ranges;
    for (const LoggedRequest& r : server->Requests())
        if (r.path.find("/delivery/objects/") != std::string::npos) ranges.push_back(r.range);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_TRUE(ranges[0].empty());
    // From the first piece not yet checked.
    EXPECT_EQ(ranges[1].rfind("bytes=", 0), 0u) << ranges[1];
    EXPECT_NE(ranges[1].rfind("bytes=0-", 0), 0u) << ranges[1];
}

TEST_F(WindowRepair, ClosingWhileTheQuestionWaitsEndsTheRunWithNothingChanged) {
    fs::remove(game / "data/table.csv");
    std::map<std::string, std::string> damaged;
    {
        CDemoTranslucentDlg window(131, "PNG", Settings());
        ASSERT_TRUE(window.Create());
        damaged = Contents(game);
        window.StartRepair();
        // No events are handled meanwhile: the worker has checked the folder and waits for a
        // question that never comes round before the window goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    QTest::qWait(100);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(Contents(game), damaged);
    EXPECT_EQ(ObjectBytes(true) + ObjectBytes(false), 0);
}
