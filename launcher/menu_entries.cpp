/*
 * Builds the menu's entries afresh from the state passed in, in the order they are pushed. With
 * lists present, a repair offered and a paused run, it gives settings, a disabled repair, then
 * resume behind a separator.
 */
#include "menu_entries.h"

#include "launcher_texts.h"

std::vector<OfferedEntry> MenuEntries(const MenuState& state) {
    std::vector<OfferedEntry> entries;
    entries.push_back({MenuEntry::Settings, texts::kMenuSettings, "settings", true, false});
    if (!state.haveLists)
        entries.push_back({MenuEntry::ReloadLists, texts::kMenuReloadLists, "reload-lists",
                           !state.updating, false});
    if (state.repairOffered)
        entries.push_back(
            {MenuEntry::Repair, texts::kMenuRepair, "repair", !state.updating, false});
    if (state.updating) {
        if (state.paused)
            entries.push_back({MenuEntry::Resume, texts::kMenuResume, "resume", true, true});
        else
            entries.push_back({MenuEntry::Pause, texts::kMenuPause, "pause", true, true});
    }
    return entries;
}
