// The server panel: the companion over the launcher's skin, carrying the status line, the
// progress bar, the "Server" choices and the two web views of the publisher's site. Its
// initialisation fetches the update server's lists and pre-selects the matching server. A view
// that cannot show its page shows the launcher's own offline face in its place.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "launcher_settings.h"
#include "server_lists_load.h"
#include "simple_browser.h"
#include "standard_dialog.h"

class CTranslucentDialog;

class CProgressExDlg : public CStandardDialog {
public:
    CProgressExDlg(CTranslucentDialog* parent, LauncherSettings settings);
    ~CProgressExDlg() override;

    HWND StatusLine() const { return GetDlgItem(kStatusId); }
    HWND ProgressBar() const { return GetDlgItem(kProgressId); }
    // The status line's text, with the detail its tooltip shows (none: only the text).
    void SetStatus(const std::wstring& text, const std::wstring& detail = {});

    // No lists at all: neither the update server's nor those kept from an earlier start. The
    // window's menu then offers to fetch them again.
    bool HaveLists() const { return m_bHaveLists; }
    // Fetches the lists again; when they come, the server choices fill in and the views try the
    // site again. Answers whether they came.
    bool ReloadLists();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static constexpr int kStatusId = 1008;
    static constexpr int kProgressId = 1000;

    // One web view and, in the same place, the face shown when it cannot show its page.
    struct View {
        SimpleBrowser_Example browser;
        HWND face = nullptr;
        const char* name = "";  // for the log
        std::wstring page;      // the page it shows
        bool offline = false;   // its face is shown
    };

    // Makes the view over its placeholder, with its face beside it, and navigates.
    void CreateView(View& view, int placeholderId, const wchar_t* path, const char* name);
    // Shows the view's face instead of the page, or the page again.
    void SetOffline(View& view, bool offline);
    // Shows what a load of the lists came to: the server choices, and a failure in a message box
    // at start-up, later on the status line.
    void ShowLists(const ListsLoad& load, bool atStart);
    // The text controls on the see-through background: the skin's light text, never smoothed
    // (smoothed edges would blend with the key colour and fringe every letter).
    void SetUpFonts();
    void OnBrowserEvent(const NMHDR* header);

    LauncherSettings m_settings;
    HICON m_hIcon = nullptr;
    std::array<HWND, 10> m_aServerButtons{};
    View m_feedView;
    View m_sliderView;
    HFONT m_font = nullptr;
    HWND m_tooltip = nullptr;
    std::wstring m_tooltipText;
    bool m_bHaveLists = false;
};
