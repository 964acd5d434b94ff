// The player's own settings, kept per user with QSettings in the XDG config folder
// ($XDG_CONFIG_HOME/zorv/zorv-launcher.ini, by default ~/.config/zorv/zorv-launcher.ini).
#pragma once

#include <cstdint>
#include <string>

struct PlayerSettings {
    std::uint64_t rateLimit = 0;  // bytes a second for all downloads together; 0: no limit
    std::string clientRunner;     // put in front of client.exe; empty: automatic

    // What was saved (the defaults for anything never saved or unreadable).
    static PlayerSettings Load();
    // Answers whether the settings reached the file.
    bool Save() const;
};
