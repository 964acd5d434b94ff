// Starting the game client: "client.exe <launch argument> <launch stamp>" in the game folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Seconds since 1970 UTC plus `offset`, as a signed 32-bit decimal number.
std::string LaunchStamp(std::chrono::system_clock::time_point now, long long offset);

// The command line split into arguments as the client's run time splits it: at runs of spaces
// and tabs (list fields never hold a double quote, so no quoting rule comes into play).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

enum class LaunchOutcome {
    Started,
    Failed,  // no client.exe, or it (or its runner) could not be started
    NoWine,  // client.exe is a Windows program and no `wine` is on PATH
};

// The runner that goes in front of client.exe: the player's when set, else the build's; empty
// for the automatic choice below.
inline std::string ClientRunner(const std::string& playerRunner, const std::string& buildRunner) {
    return playerRunner.empty() ? buildRunner : playerRunner;
}

#ifndef _WIN32  // on Windows the client runs itself
// Whether `file` is a Windows program: it starts with "MZ".
bool IsWindowsProgram(const std::filesystem::path& file);

// The first executable regular file `name` in the folders of `pathValue` (a PATH value; empty
// entries, which would mean the current folder, are skipped); nothing when there is none.
std::optional<std::filesystem::path> FindOnPath(const std::string& name, const char* pathValue);

// How client.exe is to be started.
struct ClientCommand {
    LaunchOutcome outcome = LaunchOutcome::Started;  // Started: it can be
    std::string program;                             // what is spawned
    bool searchPath = false;        // `program` is a runner's name, found on PATH when spawned
    std::vector<std::string> args;  // its arguments, its own name first
    std::vector<std::string> environment;  // set on top of the launcher's own
};

// The rule: a runner (the player's, else the build's) goes in front of client.exe whatever it
// is. Without one, a Windows client (it starts with "MZ") is started through the `wine` found on
// PATH, with WINEDEBUG=-all unless WINEDEBUG is set; any other client (ELF, a script) directly.
// client.exe is never searched for on PATH: it is "./client.exe" in `gameDir`.
ClientCommand PlanClientLaunch(const std::filesystem::path& gameDir, const std::string& argument,
                               const std::string& stamp, const std::string& runner);

#endif

// Starts client.exe of `gameDir` by that rule (no shell) in `gameDir`, with the words of
// "client.exe <argument> <stamp>" as its arguments, in a session of its own. On Windows the
// client (or the runner in front of it) is started with the command line whole, detached.
LaunchOutcome LaunchClient(const std::filesystem::path& gameDir, const std::string& argument,
                           const std::string& stamp, const std::string& runner);

inline constexpr const char* kClientFileName = "client.exe";
