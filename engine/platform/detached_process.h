// Starting a program that outlives the one that starts it (Windows; the POSIX side spawns in
// flow/client_launch.cpp).
#pragma once

#include <filesystem>
#include <string>

// Starts `program` with `commandLine` passed whole, exactly as given (its first word is the
// program's name as the program expects to see it), in `folder`, with no console of its own
// and outside the starting process's console and Ctrl-C group. An empty `program` lets the
// system find the first word of the line as it does for a typed command. Answers whether it
// started.
bool StartDetachedProcess(const std::filesystem::path& program, const std::string& commandLine,
                          const std::filesystem::path& folder);
