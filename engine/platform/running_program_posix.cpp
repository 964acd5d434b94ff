/*
 * Finds the running program's file by reading the link /proc/self/exe, without throwing.
 */
#include <system_error>

#include "platform/running_program.h"

std::filesystem::path RunningProgramFile() {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}
