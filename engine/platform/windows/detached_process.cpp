/*
 * Starts a program through CreateProcessW after turning the UTF-8 command line into UTF-16, and
 * keeps no tie to it.
 */
#include "platform/detached_process.h"

#include <windows.h>

#include <vector>

bool StartDetachedProcess(const std::filesystem::path& program, const std::string& commandLine,
                          const std::filesystem::path& folder) {
    // With -1 as the input length the count includes the closing NUL, so an empty line gives 1,
    // not 0.
    const int length = MultiByteToWideChar(CP_UTF8, 0, commandLine.c_str(), -1, nullptr, 0);
    if (length <= 0) return false;
    std::vector<wchar_t> line(static_cast<std::size_t>(length));  // CreateProcessW may write it
    MultiByteToWideChar(CP_UTF8, 0, commandLine.c_str(), -1, line.data(), length);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(
        program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr, FALSE,
        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr,
        folder.c_str(), &startup, &process);
    if (!started) return false;
    // Closing the handles does not end the program; keeping them open would leak them.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
