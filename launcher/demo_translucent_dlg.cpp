#include "demo_translucent_dlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <utility>

#include "control_id.h"
#include "dialog_units.h"
#include "download/archive_download.h"
#include "flow/status_texts.h"
#include "flow/update_worker.h"
#include "gui_state.h"
#include "lists/launcher_state.h"
#include "message_box.h"
#include "progress_ex_dlg.h"
#include "run_log.h"

// The images and icon are compiled into this library; make sure they are registered.
static void InitLauncherResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(launcher);
        Q_INIT_RESOURCE(offline);
        return true;
    }();
    (void)done;
}

namespace {
constexpr int kTemplateId = 101;
constexpr int kPlayImages[5] = {138, 136, 139, 137, 0};
constexpr int kQuitImages[5] = {134, 134, 135, 142, 0};
constexpr int kMinimizeImages[5] = {140, 140, 141, 143, 0};
}  // namespace

CDemoTranslucentDlg::CDemoTranslucentDlg(int imageId, const char* type, LauncherSettings settings,
                                         QWidget* parent)
    : CTranslucentDialog(kTemplateId, (InitLauncherResources(), imageId), type, parent),
      m_settings(std::move(settings)),
      m_btnPlay(this),
      m_btnQuit(this),
      m_btnMinimize(this),
      m_worker(std::make_unique<UpdateWorker>()) {
    const struct {
        CTranslucentButton* button;
        int id, x, y, w, h;
    } buttons[] = {{&m_btnPlay, kIdPlay, 321, 307, 50, 14},
                   {&m_btnQuit, kIdQuit, 701, 36, 17, 14},
                   {&m_btnMinimize, kIdMinimize, 681, 44, 14, 14}};
    for (const auto& b : buttons) {
        b.button->setGeometry(DluRect(b.x, b.y, b.w, b.h));
        SetControlId(b.button, b.id);
        b.button->setFocusPolicy(Qt::TabFocus);
    }
    connect(&m_btnQuit, &QAbstractButton::clicked, this, &CDemoTranslucentDlg::OnQuit);
    connect(&m_btnPlay, &QAbstractButton::clicked, this, &CDemoTranslucentDlg::OnPlay);
    connect(&m_btnMinimize, &QAbstractButton::clicked, this, &CDemoTranslucentDlg::OnMinimize);
}

CDemoTranslucentDlg::~CDemoTranslucentDlg() {
    m_worker.reset();
}

CProgressExDlg* CDemoTranslucentDlg::Panel() const {
    return static_cast<CProgressExDlg*>(StandardDialog());
}

CStandardDialog* CDemoTranslucentDlg::CreateStandardDialog() {
    return new CProgressExDlg(this, m_settings);
}

void CDemoTranslucentDlg::showEvent(QShowEvent* event) {
    CTranslucentDialog::showEvent(event);
    if (!std::exchange(m_bShownOnce, true)) RunLog::Write("cửa sổ đã hiện");
}

void CDemoTranslucentDlg::OnInitChildren() {
    setWindowTitle("ZORV");
    m_btnPlay.LoadStateImages(kPlayImages, "PNG");
    AddChildElement(&m_btnPlay);
    m_btnQuit.LoadStateImages(kQuitImages, "PNG");
    AddChildElement(&m_btnQuit);
    m_btnMinimize.LoadStateImages(kMinimizeImages, "PNG");
    AddChildElement(&m_btnMinimize);
    if (g_pServerPanel) g_pProgress = g_pServerPanel->ProgressBar();
}

void CDemoTranslucentDlg::OnPlay() {
    if (g_nServer == 0) {
        ShowMessageBox(this, status::kNoServer);
        return;
    }
    UpdateContext ctx;
    ctx.gameDir = m_settings.gameDir;
    ctx.baseUrl = m_settings.updateBaseUrl;
    ctx.mirrors = m_settings.updateMirrors;
    ctx.userAgent = ApplicationName().toStdString();
    ctx.clientRunner = m_settings.clientRunner;
    ctx.stampOffset = m_settings.stampOffset;
    ctx.publisherKeys = m_settings.publisherKeys;
    ctx.ui = &m_ui;
    // A run already going makes this a no-op. The end of a run is told on the worker thread and
    // handled here once the event comes round.
    const bool started = m_worker->Start(std::move(ctx), [this](FlowResult result) {
        QMetaObject::invokeMethod(
            this, [this, result] { OnWorkerFinished(result); }, Qt::QueuedConnection);
    });
    if (started) RunLog::Write("Play: máy chủ " + std::to_string(g_nServer.load()));
}

namespace {
// Stops the run at its next safe point: the worker's own cancel where it has one, else the
// running download's cancel flag.
template <typename Worker>
void CancelRun(Worker& worker) {
    if constexpr (requires { worker.Cancel(); }) {
        worker.Cancel();
    } else {
        RequestCancel();
    }
}

const char* ResultName(FlowResult result) {
    switch (result) {
        case FlowResult::Launched:
            return "game đã khởi chạy";
        case FlowResult::UpToDate:
            return "đã cập nhật xong";
        case FlowResult::Cancelled:
            return "đã hủy";
        case FlowResult::Failed:
            return "lỗi";
        case FlowResult::LaunchFailed:
            return "không khởi chạy được game";
    }
    return "?";
}
}  // namespace

void CDemoTranslucentDlg::OnWorkerFinished(FlowResult result) {
    RunLog::Write(std::string("kết thúc lượt cập nhật: ") + ResultName(result));
    m_bCancelPending = false;
    // The run is over: Play may start the next one (after a launch the launcher is ending).
    if (result != FlowResult::Launched) m_btnPlay.setEnabled(true);
}

void CDemoTranslucentDlg::OnWorkerPlayEnabled(bool enabled) {
    // After a cancel, Play waits for the worker to have really stopped.
    if (enabled && m_bCancelPending) return;
    m_btnPlay.setEnabled(enabled);
}

void CDemoTranslucentDlg::BringToFront() {
    if (!isVisible()) return;  // still starting: it comes up by itself
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (StandardDialog()) StandardDialog()->raise();
}

void CDemoTranslucentDlg::OnQuit() {
    if (!g_bUpdating) {
        accept();
        return;
    }
    if (!ShowMessageBox(this, status::kAskCancel, MessageIcon::Question, true)) return;
    if (m_worker->Running()) {
        m_bCancelPending = true;  // Play comes back in OnWorkerFinished
        CancelRun(*m_worker);
    } else {
        RequestCancel();
        m_btnPlay.setEnabled(true);
    }
    if (g_pProgress) g_pProgress->setValue(0);
}

void CDemoTranslucentDlg::OnMinimize() {
    showMinimized();
}

void CDemoTranslucentDlg::EndAfterLaunch() {
    // The client runs and the launcher ends now: a question still open (Close pressed during the
    // last step) has nothing left to ask, and is closed as if answered No.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            box->done(QMessageBox::No);
    }
    done(kClientStarted);
}
