// The server panel: the companion over the launcher's skin, carrying the status line, the
// progress bar, the "Server" choices and the two web views of the publisher's site. Its
// initialisation fetches the update server's lists and pre-selects the matching server.
#pragma once

#include <QIcon>
#include <array>
#include <string>

#include "launcher_settings.h"
#include "server_lists_load.h"
#include "simple_browser_example.h"
#include "standard_dialog.h"
#include "status_label.h"

class QGroupBox;
class QLabel;

class QProgressBar;
class QRadioButton;

class CProgressExDlg : public CStandardDialog {
    Q_OBJECT
public:
    CProgressExDlg(CTranslucentDialog* parent, LauncherSettings settings);
    ~CProgressExDlg() override;

    bool OnInitDialog() override;

    StatusLabel* StatusLine() const { return m_pStatus; }
    QProgressBar* ProgressBar() const { return m_pProgress; }
    QRadioButton* ServerButton(int index) const { return m_aServerButtons[index]; }
    SimpleBrowser_Example& FeedView() { return m_feedView; }
    SimpleBrowser_Example& SliderView() { return m_sliderView; }

    // No lists at all: neither the update server's nor those kept from an earlier start. The
    // window's menu then offers to fetch them again.
    bool HaveLists() const { return m_bHaveLists; }
    // Fetches the lists again; when they come, the server choices fill in and the views try the
    // site again. Answers whether they came.
    bool ReloadLists();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // Arrow keys in the server choices move to the next shown one and choose it, as in a
    // group of radio buttons.
    void MoveServerChoice(int from, int step);
    // Shows what a load of the lists came to: the server choices, and a failure in a message box
    // at start-up, later on the status line.
    void ShowLists(const ListsLoad& load, bool atStart);
    // The offline page tells the truth: whether a server can still be chosen.
    void UpdateOfflinePages();
    // A right click on a web view opens the window's menu, as everywhere else on the window.
    void RouteViewMenu(SimpleBrowser& view);
    // The dark panes, the offline page and links to the desktop, set before the view exists.
    static void PrepareView(SimpleBrowser& view);
    // Each page's load and its result go to the run log.
    void ConnectViewLog(SimpleBrowser& view, const char* name);
    void OnServerClicked(int record);

    LauncherSettings m_settings;
    QIcon m_hIcon;
    std::array<QRadioButton*, 10> m_aServerButtons{};
    StatusLabel* m_pStatus = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QGroupBox* m_pGroup = nullptr;
    bool m_bHaveLists = false;
    SimpleBrowser_Example m_feedView;
    SimpleBrowser_Example m_sliderView;
};
