/*
 * Turns the main window's actions into calls on one UpdateWorker. Play and StartRepair both take
 * their context from RunContext and hand it to the worker's Start, so a repair and a normal run
 * cannot go side by side. The chosen server and the updating flag come from the shared launcher
 * state, the rest from the members. A confirmed cancel raises m_bCancelPending, TakePlayEnabled
 * refuses to enable Play while it stands, and RunFinished lowers it, so the face has to report the
 * end of a cancelled run.
 */
#include "launcher_session.h"

#include <utility>

#include "delivery/local_record.h"
#include "download/rate_limit.h"
#include "flow/client_launch.h"
#include "flow/repair_flow.h"
#include "launcher_texts.h"
#include "lists/launcher_state.h"
#include "run_log.h"

namespace {
// Text without the mark is left as it is, and a second occurrence of the mark stays.
void ReplaceFirst(std::string& text, const std::string& mark, const std::string& value) {
    if (const auto at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), value);
}
}  // namespace

LauncherSession::LauncherSession(LauncherSettings settings, PlayerSettings player,
                                 std::string userAgent)
    : m_settings(std::move(settings)),
      m_userAgent(std::move(userAgent)),
      m_worker(std::make_unique<UpdateWorker>()) {
    // Before the panel fetches the lists: they keep to the player's limit too.
    ApplyPlayerSettings(player);
}

LauncherSession::~LauncherSession() {
    m_worker.reset();
}

void LauncherSession::ApplyPlayerSettings(const PlayerSettings& settings) {
    m_player = settings;
    SetDownloadRateLimit(m_player.rateLimit);
    // A limit of 0 is logged as none and an empty runner as automatic, so the log shows the
    // defaults in words.
    RunLog::Write("cài đặt: giới hạn tốc độ " +
                  (m_player.rateLimit ? std::to_string(m_player.rateLimit) + " byte/giây"
                                      : std::string("không có")) +
                  ", chương trình chạy client.exe: " +
                  (m_player.clientRunner.empty() ? std::string("tự động") : m_player.clientRunner));
}

bool LauncherSession::SaveAndApply(const PlayerSettings& settings) {
    const bool saved = settings.Save();
    if (!saved) RunLog::Write("không lưu được cài đặt");
    ApplyPlayerSettings(settings);
    return saved;
}

// The runner is read from m_player here, at the start of a run, which is why a changed one waits
// for the next run. Repair and launch keep their defaults; StartRepair sets them itself.
UpdateContext LauncherSession::RunContext(UpdateUi& ui) const {
    UpdateContext ctx;
    ctx.gameDir = m_settings.gameDir;
    ctx.baseUrl = m_settings.updateBaseUrl;
    ctx.mirrors = m_settings.updateMirrors;
    ctx.userAgent = m_userAgent;
    ctx.clientRunner = ClientRunner(m_player.clientRunner, m_settings.clientRunner);
    ctx.stampOffset = m_settings.stampOffset;
    ctx.publisherKeys = m_settings.publisherKeys;
    ctx.retry = m_settings.retry;
    // Only the address is handed over, so the face must keep its UpdateUi alive until the run has
    // ended.
    ctx.ui = &ui;
    return ctx;
}

LauncherSession::PlayOutcome LauncherSession::Play(UpdateUi& ui,
                                                   std::function<void(FlowResult)> finished) {
    // Server 0 means none chosen. This is checked before the worker is touched, so the player is
    // told even while a run is going, and `finished` is then dropped uncalled.
    if (play_controls::OnPlay(g_nServer) == play_controls::PlayStep::TellNoServer)
        return PlayOutcome::TellNoServer;
    // A run already going makes this a no-op.
    if (!m_worker->Start(RunContext(ui), std::move(finished))) return PlayOutcome::AlreadyRunning;
    RunLog::Write("Play: máy chủ " + std::to_string(g_nServer.load()));
    return PlayOutcome::Started;
}

bool LauncherSession::RepairAvailable() const {
    // A folder that has taken the site's delivery data: there are manifests to check against.
    return HasTakenDeliveryData(m_settings.gameDir);
}

bool LauncherSession::StartRepair(UpdateUi& ui,
                                  std::function<bool(std::uint64_t, std::size_t)> confirm,
                                  std::function<void(FlowResult)> finished) {
    // The same context as Play's, but g_nServer is not looked at: a repair needs no chosen server,
    // and with launch off it does not go on to start the game.
    UpdateContext ctx = RunContext(ui);
    ctx.repair = true;
    ctx.launch = false;
    ctx.confirmRepair = [confirm = std::move(confirm)](std::uint64_t bytes, std::size_t files) {
        // An empty `confirm` counts as No; calling it unchecked would throw
        // std::bad_function_call.
        const bool yes = confirm && confirm(bytes, files);
        RunLog::Write(std::string("sửa tập tin game: ") + (yes ? "đồng ý" : "không"));
        return yes;
    };
    if (!m_worker->Start(std::move(ctx), std::move(finished))) return false;
    RunLog::Write("bắt đầu kiểm tra tập tin game");
    return true;
}

std::string LauncherSession::RepairQuestion(std::uint64_t downloadBytes, std::size_t files) {
    std::string text = texts::kAskRepairSize;
    // The search for %2 runs over the text with the size already put in, so the size text must not
    // hold a "%2" of its own.
    ReplaceFirst(text, "%1", RepairSizeText(downloadBytes));
    ReplaceFirst(text, "%2", std::to_string(files));
    return text;
}

// A snapshot only: the run can end while the menu is open, so Pause and Resume look at the worker
// again before they act.
MenuState LauncherSession::Menu(bool haveLists, bool repairOffered) const {
    MenuState state;
    state.haveLists = haveLists;
    state.repairOffered = repairOffered;
    state.updating = m_worker->Running();
    state.paused = m_worker->Paused();
    return state;
}

void LauncherSession::Pause() {
    if (!m_worker->Running() || m_worker->Paused()) return;
    RunLog::Write("tạm dừng tải về");
    m_worker->Pause();
}

void LauncherSession::Resume() {
    if (!m_worker->Paused()) return;
    RunLog::Write("tiếp tục tải về");
    m_worker->Resume();
}

// This reads the shared flag, while CancelConfirmed asks the worker itself. The flag can be up
// with no worker running, and that case ends in RequestCancel.
play_controls::CloseStep LauncherSession::Close() const {
    return play_controls::OnClose(g_bUpdating);
}

bool LauncherSession::CancelConfirmed() {
    if (play_controls::OnCancelConfirmed(m_worker->Running()) ==
        play_controls::CancelStep::StopWorkerAndWait) {
        // Raised before Cancel, so that a "Play enabled" arriving while the worker winds down is
        // already refused.
        m_bCancelPending = true;  // Play comes back in RunFinished
        m_worker->Cancel();
        return false;
    }
    // Play comes back at once here, so m_bCancelPending is left alone: raising it would hold Play
    // off until some RunFinished lowered it.
    RequestCancel();
    return true;
}

bool LauncherSession::RunFinished(FlowResult result) {
    RunLog::Write(std::string("kết thúc lượt cập nhật: ") + play_controls::ResultName(result));
    m_bCancelPending = false;
    // After a launch the launcher is ending.
    return play_controls::PlayAfterRun(result);
}

bool LauncherSession::TakePlayEnabled(bool enabled) const {
    return play_controls::TakePlayEnabled(enabled, m_bCancelPending);
}
