// The demo's report of what happens, one line each, for the tests that drive it.
#pragma once

#include <string>

namespace event_log {

// Lines go to the file from now on (none before).
void Open(const std::wstring& path);
void Write(const char* format, ...);

}  // namespace event_log
