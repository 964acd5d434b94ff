// The launcher's log of each run, "launcher.log" in the game folder, which a player can send to
// support: the start, the lists, each step and its result, errors. Its size is bounded: a log
// that would grow past the bound is moved to "launcher.log.1" (replacing the one before) and a
// new one begun, so the two together never hold much more than twice the bound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace RunLog {
inline constexpr const char* kFileName = "launcher.log";
inline constexpr std::uintmax_t kDefaultMaxBytes = 256 * 1024;

// Opens the log in `dir` for appending (closing one already open). False when the file cannot
// be opened; writing then does nothing.
bool Open(const std::filesystem::path& dir, std::uintmax_t maxBytes = kDefaultMaxBytes);
void Close();
bool IsOpen();

// Appends one line, stamped with the local time to the millisecond. Any thread.
void Write(const std::string& utf8);

// Also hands every line, as written, to `echo` (--verbose on a system whose toolkit has no message
// stream of its own); empty: none. Called under the log's lock.
void SetEcho(std::function<void(const std::string& line)> echo);
}  // namespace RunLog
