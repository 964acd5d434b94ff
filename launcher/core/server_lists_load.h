// The server panel's lists, whatever draws the panel: fetching the update server's three lists
// (from the mirrors in turn), keeping them for a start without the server, falling back on the
// kept ones, and what the panel then shows: the servers' buttons, the pre-selection, a stop box
// at start-up or the status line later. No toolkit.
#pragma once

#include <string>
#include <vector>

#include "launcher_settings.h"

struct ShownServer {
    int index = 0;         // 0-9: radio button 1010 + index, server record index + 1
    std::string nameUtf8;  // its caption
};

struct ListsLoad {
    bool haveLists = false;            // a server list came, from the server or kept
    std::vector<ShownServer> servers;  // the buttons to show, with their captions
    std::vector<int> preselected;      // server records (1-10) whose buttons start checked
    // At start-up a failure is told in a box with a stop icon (empty: none)...
    std::string stopMessage;
    // ...later (and while kept lists stand in) on the status line, the detail in its tooltip.
    std::string statusText;
    std::string statusDetail;
};

// The load of the panel's initialisation: the launcher state must be fresh (ResetLauncherState)
// and the item checksum computed. The shared state holds the lists afterwards.
ListsLoad LoadServerLists(const LauncherSettings& settings, const std::string& userAgent);

// The menu's "fetch the lists again": the state is reset, the item checksum taken again, and the
// lists fetched; a failure goes to the status line only.
ListsLoad ReloadServerLists(const LauncherSettings& settings, const std::string& userAgent);
