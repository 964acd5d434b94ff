// The window's menu as the launcher offers it, whatever draws it: which entries stand in it now,
// in which order, with which text and whether each can be chosen. No toolkit.
#pragma once

#include <vector>

enum class MenuEntry { Settings, ReloadLists, Repair, Pause, Resume };

// What the menu depends on.
struct MenuState {
    bool haveLists = true;       // a server list came (from the server, or kept)
    bool repairOffered = false;  // the folder has taken the site's delivery data
    bool updating = false;       // a run of the worker is going
    bool paused = false;         // its download is paused
};

struct OfferedEntry {
    MenuEntry entry;
    const char* text;  // UTF-8
    const char* name;  // the entry's name, for tests and the log
    bool enabled;
    bool separatorBefore;
};

// "Cài đặt..."; "Tải lại danh sách máy chủ" without lists; the repair when offered; and, while an
// update runs, pause or resume. The jobs on the game folder wait while a run is going.
std::vector<OfferedEntry> MenuEntries(const MenuState& state);
