#pragma once

#include <QString>

// Lines for whoever drives the demo from outside, written to standard output when enabled.
namespace event_log {

void Enable();
void Write(const QString& line);

}  // namespace event_log
