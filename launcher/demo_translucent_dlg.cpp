#include "demo_translucent_dlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QShortcut>
#include <utility>

#include "control_id.h"
#include "dialog_units.h"
#include "flow/status_texts.h"
#include "gui_state.h"
#include "launcher_icon.h"
#include "launcher_style.h"
#include "launcher_texts.h"
#include "lists/launcher_state.h"
#include "menu_entries.h"
#include "message_box.h"
#include "progress_ex_dlg.h"
#include "qt_worker_question.h"
#include "run_log.h"
#include "settings_dialog.h"

namespace {
constexpr int kTemplateId = 101;
constexpr int kPlayImages[5] = {138, 136, 139, 137, 0};
constexpr int kQuitImages[5] = {134, 134, 135, 142, 0};
constexpr int kMinimizeImages[5] = {140, 140, 141, 143, 0};
}  // namespace

CDemoTranslucentDlg::CDemoTranslucentDlg(int imageId, const char* type, LauncherSettings settings,
                                         QWidget* parent)
    : CTranslucentDialog(kTemplateId, (InitLauncherResources(), imageId), type, parent),
      m_settings(settings),
      m_btnPlay(this),
      m_btnQuit(this),
      m_btnMinimize(this),
      m_session(std::move(settings), PlayerSettings::Load(), ApplicationName().toStdString()) {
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
    AddMenuShortcut(this);
    // Every window of the launcher, the message boxes and dialogs included, shows the icon.
    QApplication::setWindowIcon(LauncherIcon());
    setWindowIcon(QApplication::windowIcon());
    OfferRepair();
}

CDemoTranslucentDlg::~CDemoTranslucentDlg() = default;

CProgressExDlg* CDemoTranslucentDlg::Panel() const {
    // The cast holds because CreateStandardDialog makes a CProgressExDlg; a null pointer stays
    // null.
    return static_cast<CProgressExDlg*>(StandardDialog());
}

CStandardDialog* CDemoTranslucentDlg::CreateStandardDialog() {
    auto* panel = new CProgressExDlg(this, m_settings);
    // The panel lies over the whole window: a right click on it (or the Menu key in it) opens
    // the window's menu.
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the position in the panel's own coordinates, while the menu needs screen
    // coordinates.
    connect(panel, &QWidget::customContextMenuRequested, this,
            [this, panel](const QPoint& pos) { ShowContextMenu(panel->mapToGlobal(pos)); });
    AddMenuShortcut(panel);
    return panel;
}

void CDemoTranslucentDlg::AddMenuShortcut(QWidget* widget) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), widget);
    connect(shortcut, &QShortcut::activated, this, [this, widget] {
        // The menu opens at the middle of the focused widget if that is in the same window,
        // otherwise at the middle of the given widget. For a widget 50 by 14 pixels, that is the
        // point (25, 7) inside it.
        QWidget* focus = QApplication::focusWidget();
        const QWidget* at = focus && focus->window() == widget->window() ? focus : widget;
        ShowContextMenu(at->mapToGlobal(QPoint(at->width() / 2, at->height() / 2)));
    });
}

void CDemoTranslucentDlg::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu(event->globalPos());
    event->accept();
}

QMenu* CDemoTranslucentDlg::CreateContextMenu() {
    auto* menu = new QMenu(this);
    menu->setStyleSheet(style::kMenu);
    QFont font(style::kFontFamily);
    font.setPixelSize(style::kFontPixels);
    menu->setFont(font);
    const MenuState state =
        m_session.Menu(!Panel() || Panel()->HaveLists(), static_cast<bool>(m_repair));
    for (const OfferedEntry& offered : MenuEntries(state)) {
        if (offered.separatorBefore) menu->addSeparator();
        QAction* action = menu->addAction(QString::fromUtf8(offered.text), this,
                                          [this, entry = offered.entry] { OnMenuEntry(entry); });
        action->setObjectName(offered.name);
        action->setEnabled(offered.enabled);
    }
    return menu;
}

void CDemoTranslucentDlg::OnMenuEntry(MenuEntry entry) {
    switch (entry) {
        case MenuEntry::Settings:
            OpenSettings();
            break;
        case MenuEntry::ReloadLists:
            if (!m_session.Updating() && Panel()) Panel()->ReloadLists();
            break;
        case MenuEntry::Repair:
            RunLog::Write("menu: kiểm tra và sửa tập tin game");
            if (m_repair) m_repair();
            break;
        case MenuEntry::Pause:
            PauseDownload();
            break;
        case MenuEntry::Resume:
            ResumeDownload();
            break;
    }
}

void CDemoTranslucentDlg::ShowContextMenu(const QPoint& globalPos) {
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once, so the menu cannot be a local object; it deletes itself on closing.
    menu->popup(globalPos);
}

void CDemoTranslucentDlg::OpenSettings() {
    auto* dialog = new CSettingsDialog(m_session.Player(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (!m_session.SaveAndApply(dialog->Result()))
            ShowMessageBox(this, texts::kSettingsNotSaved, MessageIcon::Stop);
    });
    dialog->open();
}

void CDemoTranslucentDlg::PauseDownload() {
    m_session.Pause();
}

void CDemoTranslucentDlg::ResumeDownload() {
    m_session.Resume();
}

void CDemoTranslucentDlg::showEvent(QShowEvent* event) {
    CTranslucentDialog::showEvent(event);
    // exchange returns the old flag and sets it, so only the first showing is logged, not a later
    // restore.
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

std::function<void(FlowResult)> CDemoTranslucentDlg::FinishedHandler() {
    return [this](FlowResult result) {
        // The result is captured by value because the handler returns before the queued call runs.
        // With this as the context object, the call runs in the dialog's thread and is dropped if
        // the dialog is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, result] { OnWorkerFinished(result); }, Qt::QueuedConnection);
    };
}

void CDemoTranslucentDlg::OnPlay() {
    // A run already going makes this a no-op. The end of a run is told on the worker thread and
    // handled here once the event comes round.
    if (m_session.Play(m_ui, FinishedHandler()) == LauncherSession::PlayOutcome::TellNoServer)
        ShowMessageBox(this, status::kNoServer);
}

void CDemoTranslucentDlg::StartRepair() {
    const auto ask = [this](std::uint64_t bytes, std::size_t files) {
        return AskRepair(bytes, files);
    };
    if (!m_session.StartRepair(m_ui, ask, FinishedHandler())) return;
    m_btnPlay.setEnabled(false);  // one job on the game folder at a time
}

void CDemoTranslucentDlg::OfferRepair() {
    // A folder that has taken the site's delivery data: there are manifests to check against.
    if (!m_repair && m_session.RepairAvailable()) m_repair = [this] { StartRepair(); };
}

bool CDemoTranslucentDlg::AskRepair(std::uint64_t downloadBytes, std::size_t files) {
    const QString text =
        QString::fromStdString(LauncherSession::RepairQuestion(downloadBytes, files));
    return AskFromWorker(this, m_session.Worker(), text);
}

void CDemoTranslucentDlg::OnWorkerFinished(FlowResult result) {
    // The run is over: Play may start the next one (after a launch the launcher is ending).
    if (m_session.RunFinished(result)) m_btnPlay.setEnabled(true);
    OfferRepair();  // the run may have taken the site's delivery data
}

void CDemoTranslucentDlg::OnWorkerPlayEnabled(bool enabled) {
    // After a cancel, Play waits for the worker to have really stopped.
    if (m_session.TakePlayEnabled(enabled)) m_btnPlay.setEnabled(enabled);
}

void CDemoTranslucentDlg::BringToFront() {
    if (!isVisible()) return;  // still starting: it comes up by itself
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    // Raised last, so that the panel ends up above the dialog it covers.
    if (StandardDialog()) StandardDialog()->raise();
}

void CDemoTranslucentDlg::OnQuit() {
    if (m_session.Close() == play_controls::CloseStep::CloseNow) {
        accept();
        return;
    }
    if (!ShowMessageBox(this, status::kAskCancel, MessageIcon::Question, true)) return;
    if (m_session.CancelConfirmed()) m_btnPlay.setEnabled(true);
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
