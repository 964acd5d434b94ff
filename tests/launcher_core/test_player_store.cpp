// The player's settings store of the core's tests: kept in memory, so that no test touches the
// player's own settings. (Each launcher face links the store of its system instead.)
#include "test_player_store.h"

#include "player_settings.h"

namespace {
PlayerSettings g_kept;
bool g_refuse = false;
}  // namespace

PlayerSettings PlayerSettings::Load() {
    return g_kept;
}

bool PlayerSettings::Save() const {
    if (g_refuse) return false;
    g_kept = *this;
    return true;
}

namespace test_store {
void Reset(bool refuse) {
    g_kept = {};
    g_refuse = refuse;
}
}  // namespace test_store
