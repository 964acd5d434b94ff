// The window's menu as the core offers it to every face.
#include "menu_entries.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The menu written out: each entry's name, "-" before it for a separator, "(off)" after it when
// it cannot be chosen.
std::string Written(const std::vector<OfferedEntry>& entries) {
    std::string out;
    for (const OfferedEntry& e : entries) {
        if (!out.empty()) out += ' ';
        if (e.separatorBefore) out += "- ";
        out += e.name;
        if (!e.enabled) out += "(off)";
        EXPECT_NE(e.text, nullptr);
        EXPECT_NE(std::string(e.text), "");
    }
    return out;
}
}  // namespace

TEST(MenuEntries, FollowTheListsTheRepairAndTheRun) {
    const struct {
        MenuState state;
        const char* menu;
    } cases[] = {
        {{true, false, false, false}, "settings"},
        {{false, false, false, false}, "settings reload-lists"},
        {{true, true, false, false}, "settings repair"},
        {{false, true, false, false}, "settings reload-lists repair"},
        // While a run goes, the jobs on the game folder wait and the download can be paused.
        {{true, true, true, false}, "settings repair(off) - pause"},
        {{false, true, true, true}, "settings reload-lists(off) repair(off) - resume"},
        {{true, false, true, true}, "settings - resume"},
        // Paused means nothing without a run.
        {{true, false, false, true}, "settings"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Written(MenuEntries(c.state)), c.menu)
            << "lists " << c.state.haveLists << " repair " << c.state.repairOffered << " updating "
            << c.state.updating << " paused " << c.state.paused;
    }
}
