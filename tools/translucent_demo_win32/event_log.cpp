/*
 * Formats printf-style lines into one file; while none is open, Write does nothing.
 */
#include "event_log.h"

#include <cstdarg>
#include <cstdio>

namespace event_log {
namespace {
FILE* g_file = nullptr;
}

void Open(const std::wstring& path) {
    g_file = _wfopen(path.c_str(), L"wb");  // lines end in \n alone
}

void Write(const char* format, ...) {
    if (!g_file) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(g_file, format, args);
    va_end(args);
    std::fputc('\n', g_file);
    // Flushed per line, so a reader sees each at once.
    std::fflush(g_file);
}

}  // namespace event_log
