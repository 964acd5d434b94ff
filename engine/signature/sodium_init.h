// libsodium's one-time set-up, done before the first use of any of its functions.
#pragma once

// Initialises libsodium once per process (thread-safe); throws std::runtime_error when it cannot.
void EnsureSodium();
