// The player's own settings. Where they are kept is the system's business: each face of the
// launcher links the store of its system (on Linux qt_player_settings_store.cpp: QSettings in the
// XDG config folder, $XDG_CONFIG_HOME/zorv/zorv-launcher.ini, by default
// ~/.config/zorv/zorv-launcher.ini).
#pragma once

#include <cstdint>
#include <string>

struct PlayerSettings {
    std::uint64_t rateLimit = 0;  // bytes a second for all downloads together; 0: no limit
    std::string clientRunner;     // put in front of client.exe; empty: automatic

    // What was saved (the defaults for anything never saved or unreadable). Defined by the store.
    static PlayerSettings Load();
    // Answers whether the settings reached the store. Defined by the store.
    bool Save() const;
};
