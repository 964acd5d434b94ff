/*
 * Drops lines until enabled, then flushes each one so a reader on a pipe gets it immediately.
 */
#include "event_log.h"

#include <cstdio>

namespace event_log {
namespace {
bool g_bEnabled = false;
}

void Enable() {
    g_bEnabled = true;
}

void Write(const QString& line) {
    if (!g_bEnabled) return;
    std::fputs(line.toLocal8Bit().append('\n').constData(), stdout);
    std::fflush(stdout);
}

}  // namespace event_log
