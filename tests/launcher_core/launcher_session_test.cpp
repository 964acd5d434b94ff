// The main window's behaviour as both faces carry it out: Play, Close, the menu, the player's
// settings and a question from the worker's thread.
#include "launcher_session.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "download/rate_limit.h"
#include "launcher_texts.h"
#include "lists/launcher_state.h"
#include "temp_dir.h"
#include "test_player_store.h"
#include "worker_question.h"

namespace {
class NoUi : public UpdateUi {
public:
    void SetStatusText(const std::string&) override {}
    void SetProgressRange(int) override {}
    void SetProgressPos(int) override {}
    void SetPlayEnabled(bool) override {}
    void SetCloseCaption(const std::string&) override {}
    void ShowMessage(const std::string&) override {}
    void ClientStarted() override {}
};

LauncherSettings InFolder(const std::filesystem::path& dir) {
    LauncherSettings s;
    s.updateBaseUrl = "http://127.0.0.1:1";
    s.gameDir = dir;
    s.retry.timeScale = 0.01;  // the waits between tries in hundredths
    return s;
}
}  // namespace

TEST(LauncherSession, PlayWantsAServerAndCloseAsksOnlyDuringAnUpdate) {
    TempDir game;
    ResetLauncherState("http://127.0.0.1:1");
    LauncherSession session(InFolder(game.path()), {}, "zorv-test");
    NoUi ui;
    g_nServer = 0;
    EXPECT_EQ(session.Play(ui, {}), LauncherSession::PlayOutcome::TellNoServer);
    EXPECT_FALSE(session.Updating());

    EXPECT_EQ(session.Close(), play_controls::CloseStep::CloseNow);
    g_bUpdating = 1;
    EXPECT_EQ(session.Close(), play_controls::CloseStep::AskCancel);
    // Yes with no worker running: Play comes back at once.
    EXPECT_TRUE(session.CancelConfirmed());
    g_bUpdating = 0;
    g_bCancel = 0;
}

TEST(LauncherSession, ARunEndsAndPlayComesBack) {
    TempDir game;
    ResetLauncherState("http://127.0.0.1:1");
    LauncherSession session(InFolder(game.path()), {}, "zorv-test");
    NoUi ui;
    g_nServer = 1;  // no lists: the run fails at its first step
    std::promise<FlowResult> ended;
    ASSERT_EQ(session.Play(ui, [&](FlowResult r) { ended.set_value(r); }),
              LauncherSession::PlayOutcome::Started);
    const FlowResult result = ended.get_future().get();
    EXPECT_NE(result, FlowResult::Launched);
    EXPECT_TRUE(session.RunFinished(result));
    EXPECT_TRUE(session.TakePlayEnabled(true));
    g_nServer = 0;
}

TEST(LauncherSession, SettingsTakeEffectAtOnceEvenWhenTheyCannotBeSaved) {
    TempDir game;
    for (const bool refuse : {false, true}) {
        test_store::Reset(refuse);
        LauncherSession session(InFolder(game.path()), {}, "zorv-test");
        PlayerSettings chosen;
        chosen.rateLimit = 300 * 1024;
        chosen.clientRunner = "wine-staging";
        EXPECT_EQ(session.SaveAndApply(chosen), !refuse);
        EXPECT_EQ(DownloadRateLimit(), 300u * 1024);
        EXPECT_EQ(session.Player().clientRunner, "wine-staging");
        EXPECT_EQ(PlayerSettings::Load().rateLimit, refuse ? 0u : 300u * 1024);
    }
    test_store::Reset();
    LauncherSession reset(InFolder(game.path()), {}, "zorv-test");
    EXPECT_EQ(DownloadRateLimit(), 0u);
}

TEST(LauncherSession, TheMenuFollowsTheRunAndTheRepairQuestionCarriesItsFigures) {
    TempDir game;
    LauncherSession session(InFolder(game.path()), {}, "zorv-test");
    const MenuState idle = session.Menu(false, true);
    EXPECT_FALSE(idle.haveLists);
    EXPECT_TRUE(idle.repairOffered);
    EXPECT_FALSE(idle.updating);
    EXPECT_FALSE(session.RepairAvailable());  // the folder has taken no delivery data

    const std::string question = LauncherSession::RepairQuestion(3 * 1024 * 1024, 7);
    EXPECT_EQ(question.find("%"), std::string::npos) << question;
    EXPECT_NE(question.find(" 7 "), std::string::npos) << question;
    EXPECT_NE(question.find("MB"), std::string::npos) << question;
}

TEST(WorkerQuestion, AnsweredOnTheFacesThreadAndNoWhenTheTaskIsDropped) {
    UpdateWorker worker;  // no run: not stopping
    for (const bool yes : {true, false}) {
        const PostToFace answerer = [](std::function<void()> task) {
            std::thread(std::move(task)).detach();
        };
        EXPECT_EQ(AskFromWorker(worker, answerer, [yes] { return yes; }), yes);
    }
    // The window went before the task ran: the worker hears No, and does not wait.
    const PostToFace dropper = [](std::function<void()>) {};
    EXPECT_FALSE(AskFromWorker(worker, dropper, [] { return true; }));
}
