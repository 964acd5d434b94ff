// Starting the game client: "client.exe <launch argument> <launch stamp>" in the game folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Seconds since 1970 UTC plus `offset`, as a signed 32-bit decimal number.
std::string LaunchStamp(std::chrono::system_clock::time_point now, long long offset);

// The command line split into arguments as the client's run time splits it: at runs of spaces
// and tabs (list fields never hold a double quote, so no quoting rule comes into play).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Starts "client.exe" of `gameDir` (never searched for on PATH, no shell) in `gameDir`, with the
// words of "client.exe <argument> <stamp>" as its arguments; `runner`, when not empty, is started
// in front of it (e.g. "wine"). Answers whether the client was started.
bool LaunchClient(const std::filesystem::path& gameDir, const std::string& argument,
                  const std::string& stamp, const std::string& runner);

inline constexpr const char* kClientFileName = "client.exe";
