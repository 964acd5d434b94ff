// One patch step: download one archive with a live progress line, install it into the game
// folder, delete it.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "update_ui.h"

struct PatchContext {
    std::filesystem::path gameDir;
    std::string url;  // the archive to fetch
    std::string userAgent;
    UpdateUi* ui = nullptr;
    const std::atomic<int>* cancel = nullptr;  // the user cancelled this download
    const std::atomic<bool>* stop = nullptr;   // the run is to end: closing, or a confirmed cancel
};

enum class PatchOutcome { Installed, Cancelled, Failed };

// Runs the step for ctx.url; tells the windows through ctx.ui and answers the outcome.
// Never throws: every failure ends on the status line.
PatchOutcome DownloadAndInstall(const PatchContext& ctx);

// An error text cut to at most 255 characters for the status line, never inside a character.
std::string ShortenStatusError(const std::string& text);

// The URL of archive `name` under `baseUrl`: "<base>/Launcher/dat/<name>", with only the
// characters that cannot stand in a URL path escaped.
std::string PatchUrl(const std::string& baseUrl, const std::string& name);

// The archive's local name: the last component of the URL's path, unescaped. Empty when that is
// no plain file name (".", "..", a slash or a NUL inside).
std::string LocalArchiveName(const std::string& url);
