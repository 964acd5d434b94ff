/*
 * Keeps the outcome of the one set-up attempt, so after a failure every later call throws too.
 */
#include "signature/sodium_init.h"

#include <sodium.h>

#include <stdexcept>

void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium cannot be initialised");
}
