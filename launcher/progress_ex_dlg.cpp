/*
 * Draws the server panel: ten radio buttons, a status line, a progress bar and two web views. The
 * constructor builds the plain controls and two bare placeholders; OnInitDialog then creates the
 * web views over those, publishes the panel in g_pServerPanel and loads the server lists.
 * ShowLists turns a load result into named, visible buttons, at start-up and again from
 * ReloadLists, and m_bHaveLists records that lists have come. A click or an arrow key on a button
 * ends in OnServerClicked, which stores the record, counted from 1, in g_nServer.
 */
#include "progress_ex_dlg.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>

#include "base/errors.h"
#include "control_id.h"
#include "dialog_units.h"
#include "external_links.h"
#include "flow/status_texts.h"
#include "gui_state.h"
#include "launcher_icon.h"
#include "launcher_texts.h"
#include "lists/launcher_state.h"
#include "lists/server_preselect.h"
#include "message_box.h"
#include "run_log.h"
#include "server_lists_load.h"
#include "status_label.h"

namespace {
constexpr QRgb kColorKey = 0xFF00FF00;  // pure green: the panel's background, never shown
constexpr int kTemplateId = 102;
// Light text: the skin's panes behind these controls are dark.
constexpr const char* kPanelStyle =
    "QLabel, QRadioButton, QGroupBox { color: #E8DCC0; background: transparent; }"
    "QGroupBox { border: 1px solid #8A7444; border-radius: 4px; margin-top: 7px; }"
    "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
    "QRadioButton::indicator { width: 9px; height: 9px; border-radius: 5px;"
    "  border: 1px solid #C9AE6A; background: #1B2030; }"
    "QRadioButton::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.5,"
    "  fx:0.5, fy:0.5, stop:0 #FFE6A0, stop:0.55 #E0B050, stop:0.6 #1B2030); }"
    "QRadioButton::indicator:hover { border-color: #FFE6A0; }"
    "QProgressBar { background: #7092BE; border: none; }"
    "QProgressBar::chunk { background: #CFBE8B; }";
// The skin's dark panes behind the web views: shown until their pages have painted.
constexpr QRgb kViewBackground = 0xFF04080E;
// Shown in a view whose site cannot be reached.
constexpr const char* kOfflinePage = "qrc:/offline/offline.html";
// The two pages of the publisher's site, under its address.
constexpr const char* kFeedPage = "/?zorv=feed";
constexpr const char* kSliderPage = "/slide/slider.html";
// Top edges in dialog units: steps of 9, but 10 from 238 to 248 and from 257 to 267.
constexpr int kServerY[10] = {202, 211, 220, 229, 238, 248, 257, 267, 276, 285};

}  // namespace

CProgressExDlg::CProgressExDlg(CTranslucentDialog* parent, LauncherSettings settings)
    : CStandardDialog(kTemplateId, kColorKey, parent), m_settings(std::move(settings)) {
    m_hIcon = LauncherIcon();
    ResetLauncherState(m_settings.updateBaseUrl);
    BuildControls();
}

CProgressExDlg::~CProgressExDlg() {
    // Only the published panel clears the globals, so destroying another one leaves them set; the
    // main window tests g_pProgress for null before using it.
    if (g_pServerPanel == this) {
        g_pServerPanel = nullptr;
        g_pProgress = nullptr;
    }
}

void CProgressExDlg::BuildControls() {
    setStyleSheet(kPanelStyle);
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    setFont(font);

    m_pStatus = new StatusLabel(this);
    m_pStatus->setGeometry(DluRect(433, 332, 294, 10));
    m_pStatus->setAlignment(Qt::AlignCenter);
    SetControlId(m_pStatus, kIdStatus);

    // The group box goes first, so the choices lie above it.
    m_pGroup = new QGroupBox("Server", this);
    m_pGroup->setGeometry(DluRect(320, 191, 101, 110));

    for (int i = 0; i < 10; ++i) {
        auto* button = new QRadioButton(QString("Radio%1").arg(i + 1), this);
        button->setGeometry(DluRect(324, kServerY[i], 93, 10));
        button->setAutoExclusive(false);  // a pre-selection may check several
        button->hide();
        SetControlId(button, kIdFirstServer + i);
        // The signal is clicked, which setChecked does not emit: the pre-selection in ShowLists
        // checks buttons without running OnServerClicked, so it does not set g_nServer through
        // here.
        connect(button, &QRadioButton::clicked, this, [this, i] { OnServerClicked(i + 1); });
        button->installEventFilter(this);
        m_aServerButtons[i] = button;
    }

    m_pProgress = new QProgressBar(this);
    m_pProgress->setGeometry(DluRect(433, 322, 294, 8));
    m_pProgress->setTextVisible(false);
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    SetControlId(m_pProgress, kIdProgress);

    for (auto [id, rect] : {std::pair{kIdFeedView, DluRect(432, 187, 296, 129)},
                            std::pair{kIdSliderView, DluRect(309, 85, 419, 98)}}) {
        auto* placeholder = new QWidget(this);
        placeholder->setGeometry(rect);
        SetControlId(placeholder, id);
    }
}

// Each view is prepared before it is created and navigated, so its fallback page is set before the
// first load. RouteViewMenu and ConnectViewLog come after creation because they return without
// connecting anything while view() is null.
bool CProgressExDlg::OnInitDialog() {
    CStandardDialog::OnInitDialog();
    const QString site = QString::fromStdString(m_settings.siteBaseUrl);
    PrepareView(m_feedView);
    m_feedView.CreateOverPlaceholder(this, kIdFeedView);
    m_feedView.Navigate(site + kFeedPage);
    PrepareView(m_sliderView);
    m_sliderView.CreateOverPlaceholder(this, kIdSliderView);
    m_sliderView.Navigate(site + kSliderPage);
    m_sliderView.SetSilent(true);
    RouteViewMenu(m_feedView);
    RouteViewMenu(m_sliderView);
    ConnectViewLog(m_feedView, "tin tức");
    ConnectViewLog(m_sliderView, "trình chiếu");
    ComputeItemChecksum(m_settings.gameDir);
    setWindowIcon(m_hIcon);
    g_pServerPanel = this;
    // ShowLists sets m_bHaveLists, which UpdateOfflinePages reads, so this order matters.
    ShowLists(LoadServerLists(m_settings, ApplicationName().toStdString()), true);
    UpdateOfflinePages();
    UpdateInputMask();
    return true;
}

void CProgressExDlg::PrepareView(SimpleBrowser& view) {
    view.SetBackgroundColor(QColor::fromRgb(kViewBackground));
    view.SetFallbackPage(QUrl(kOfflinePage));
    view.SetExternalLinkHandler(OpenOnDesktop);
}

// The lambda keeps `name` as a bare pointer, so it must outlive the connection; the callers pass
// string literals. A failed load logs the requested address, since url() need not be the one that
// failed.
void CProgressExDlg::ConnectViewLog(SimpleBrowser& view, const char* name) {
    if (!view.view()) return;
    connect(view.view()->page(), &QWebEnginePage::loadFinished, this,
            [name, page = view.view()->page()](bool ok) {
                RunLog::Write(
                    std::string("trang ") + name + (ok ? " đã tải: " : " lỗi: ") +
                    (ok ? page->url() : page->requestedUrl()).toString().left(300).toStdString());
            });
}

void CProgressExDlg::RouteViewMenu(SimpleBrowser& view) {
    QWebEngineView* web = view.view();
    if (!web) return;
    web->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the web view's coordinates and is re-emitted in the panel's, because
    // the main window maps it to the screen with the panel's own mapToGlobal.
    connect(web, &QWidget::customContextMenuRequested, this, [this, web](const QPoint& pos) {
        emit customContextMenuRequested(mapFromGlobal(web->mapToGlobal(pos)));
    });
}

void CProgressExDlg::UpdateOfflinePages() {
    QUrl page(kOfflinePage);
    if (!m_bHaveLists) page.setQuery("lists=none");
    for (SimpleBrowser* view :
         {static_cast<SimpleBrowser*>(&m_feedView), static_cast<SimpleBrowser*>(&m_sliderView)}) {
        view->SetFallbackPage(page);
        // A view already on the offline page shows the page that is true now.
        QWebEngineView* web = view->view();
        // The comparison includes the query: after lists arrive, a view on offline.html?lists=none
        // is reloaded without it, while a view showing the site is left alone.
        if (web && web->url().scheme() == "qrc" && web->url() != page) web->load(page);
    }
}

void CProgressExDlg::ShowLists(const ListsLoad& load, bool atStart) {
    if (!load.stopMessage.empty() && atStart)
        ShowMessageBox(nullptr, QString::fromStdString(load.stopMessage), MessageIcon::Stop);
    if (!load.statusText.empty())
        m_pStatus->SetStatus(QString::fromStdString(load.statusText),
                             QString::fromStdString(load.statusDetail));
    // Without lists only the status text changes, and the buttons stay as they were.
    if (!load.haveLists) return;
    m_bHaveLists = true;
    // Pre-selected records count from 1 (1 to 10) but server.index counts from 0: record 3 checks
    // m_aServerButtons[2], the button that index 2 shows.
    for (int record : load.preselected) m_aServerButtons[record - 1]->setChecked(true);
    for (const ShownServer& server : load.servers) {
        m_aServerButtons[server.index]->show();
        m_aServerButtons[server.index]->setText(QString::fromStdString(server.nameUtf8));
    }
}

bool CProgressExDlg::ReloadLists() {
    // Lists are fetched again only until they have come once; a failed reload leaves the flag
    // false, so the next call tries again.
    if (m_bHaveLists) return true;
    m_pStatus->SetStatus(QString::fromUtf8(texts::kReloadingLists));
    m_pStatus->repaint();  // the fetch holds this thread, as the one at start-up does
    ShowLists(ReloadServerLists(m_settings, ApplicationName().toStdString()), false);
    UpdateOfflinePages();
    UpdateInputMask();
    if (!m_bHaveLists) return false;
    // The update server answers again: the site may too.
    const QString site = QString::fromStdString(m_settings.siteBaseUrl);
    m_feedView.Navigate(site + kFeedPage);
    m_sliderView.Navigate(site + kSliderPage);
    return true;
}

bool CProgressExDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto found = std::find(m_aServerButtons.begin(), m_aServerButtons.end(), watched);
        if (found != m_aServerButtons.end()) {
            const int from = static_cast<int>(found - m_aServerButtons.begin());
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Left || key == Qt::Key_Down ||
                key == Qt::Key_Right) {
                MoveServerChoice(from, key == Qt::Key_Up || key == Qt::Key_Left ? -1 : +1);
                // Consuming the key keeps the button's own arrow handling from also moving the
                // focus.
                return true;
            }
        }
    }
    return CStandardDialog::eventFilter(watched, event);
}

void CProgressExDlg::MoveServerChoice(int from, int step) {
    const int count = static_cast<int>(m_aServerButtons.size());
    for (int k = 1; k < count; ++k) {
        // Adding count * k keeps the left side of % from going negative: from button 0 with step
        // -1, k = 1 gives (0 - 1 + 10) % 10 = 9, the last button. k stops at 9, so the starting
        // button is never tried, and with no other button shown nothing changes.
        QRadioButton* next = m_aServerButtons[(from + step * k + count * k) % count];
        // isHidden tests the button's own hidden state, so the result does not depend on the panel
        // being on screen.
        if (next->isHidden()) continue;
        next->setFocus(Qt::TabFocusReason);
        // click() emits clicked, so a key takes the same path through OnServerClicked as the
        // mouse.
        next->click();
        return;
    }
}

void CProgressExDlg::OnServerClicked(int record) {
    g_nServer = record;
    // With auto-exclusion off, clicking a checked button unchecks it and leaves other pre-selected
    // ones checked; setting all ten here restores a single choice.
    for (int i = 0; i < 10; ++i) m_aServerButtons[i]->setChecked(i == record - 1);
}
