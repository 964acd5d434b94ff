// The in-memory store the core's tests link (test_player_store.cpp).
#pragma once

namespace test_store {
// Forgets what was saved; with `refuse`, saving fails from now on.
void Reset(bool refuse = false);
}  // namespace test_store
