// zorv-update [--base-url URL] [--dir DIR] [--server N] [--no-launch]
#pragma once

#include <optional>
#include <string>
#include <vector>

struct UpdateOptions {
    std::string baseUrl;
    std::string dir = ".";
    int server = 0;  // 0: the pre-selected one
    bool launch = true;
    bool help = false;
};

// Answers the options, or nothing with `error` set for a usage error.
std::optional<UpdateOptions> ParseUpdateOptions(const std::vector<std::string>& args,
                                                const std::string& defaultBaseUrl,
                                                std::string& error);

inline constexpr const char* kUpdateUsage =
    "usage: zorv-update [--base-url URL] [--dir DIR] [--server N] [--no-launch]\n"
    "  Brings the game folder DIR (default: the current folder) up to date from the update\n"
    "  server URL and starts client.exe on server N (1-10; default: the pre-selected one).\n"
    "  --no-launch  stop once the files are up to date\n"
    "  Exit status: 0 up to date (and the client started), 2 usage error or no server, 1 other.\n";
