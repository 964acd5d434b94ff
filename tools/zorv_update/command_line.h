// zorv-update [--base-url URL] [--mirror URL]... [--dir DIR] [--server N] [--no-launch]
//             [--no-retry] [--limit-rate RATE] [--version]
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct UpdateOptions {
    std::string baseUrl;
    std::vector<std::string> mirrors;  // tried in order after baseUrl
    std::string dir = ".";
    int server = 0;  // 0: the pre-selected one
    bool launch = true;
    bool retry = true;  // false: a failed download or list ends the run at once
    bool help = false;
    bool version = false;
    std::vector<std::string> publicKeys;  // --public-key texts; given, they replace the build's
    bool verify = false;  // --verify: check the installed files against their manifest only
    bool repair = false;  // --repair: the same check, then fetch only what is bad
    // --limit-rate: bytes a second for all transfers together; 0 for none
    std::uint64_t limitRate = 0;
};

// Answers the options, or nothing with `error` set for a usage error. The build's mirrors come
// first unless --mirror names others.
std::optional<UpdateOptions> ParseUpdateOptions(
    const std::vector<std::string>& args, const std::string& defaultBaseUrl, std::string& error,
    const std::vector<std::string>& defaultMirrors = {});

inline constexpr const char* kUpdateUsage =
    "usage: zorv-update [--base-url URL] [--mirror URL]... [--dir DIR] [--server N] [--no-launch]\n"
    "                   [--no-retry] [--limit-rate RATE]\n"
    "  Brings the game folder DIR (default: the current folder) up to date from the update\n"
    "  server URL and starts client.exe on server N (1-10; default: the pre-selected one).\n"
    "  --mirror URL  another update server with the same files, tried in order after URL\n"
    "                (repeatable; replaces the build's mirrors)\n"
    "  --no-launch   stop once the files are up to date\n"
    "  --public-key KEY  accept lists and archives signed by KEY (zorv1:...) and nothing else\n"
    "                (repeatable; replaces the build's keys)\n"
    "  --no-retry    fail at the first network error instead of trying again\n"
    "  --verify      check every installed file against the installed version's manifest,\n"
    "                one line per file that does not hold; changes nothing (exit 0: all hold)\n"
    "  --repair      the same check, then fetch only what is bad and put it into place\n"
    "  --limit-rate RATE  keep all downloads together under RATE bytes a second (as curl's:\n"
    "                500K, 4M; K = 1024)\n"
    "  --version     print the version and exit\n"
    "  Exit status: 0 up to date (and the client started), 2 usage error or no server, 1 other.\n";
