/*
 * Finds the running executable's path with a buffer that grows until the path fits; an empty path
 * means failure.
 */
#include "platform/running_program.h"

#include <windows.h>

#include <string>

std::filesystem::path RunningProgramFile() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A path cut short answers the full buffer size.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) return {};  // no Windows path is longer
        path.resize(path.size() * 2);         // cut short: a longer path
    }
}
