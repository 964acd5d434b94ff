// One patch step: download one archive with a live progress line, install it into the game
// folder, delete it.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "download/retry_policy.h"
#include "public_key.h"
#include "update_ui.h"

struct PatchContext {
    std::filesystem::path gameDir;
    std::string url;  // the archive to fetch
    std::string userAgent;
    UpdateUi* ui = nullptr;
    const std::atomic<int>* cancel = nullptr;  // the user cancelled this download
    const std::atomic<bool>* stop = nullptr;   // the run is to end: closing, or a confirmed cancel
    std::vector<std::string> mirrorUrls;       // the same archive on the mirrors, tried after url
    RetryPolicy retry;
    PublisherKeys publisherKeys;  // none: nothing is checked; else the archive must be signed
};

enum class PatchOutcome { Installed, Cancelled, Failed };

// Runs the step for ctx.url; tells the windows through ctx.ui and answers the outcome.
// Never throws: every failure ends on the status line.
PatchOutcome DownloadAndInstall(const PatchContext& ctx);

// An error text cut to at most 255 characters for the status line, never inside a character.
std::string ShortenStatusError(const std::string& text);

// The URL of archive `name` under `baseUrl`: "<base>/Launcher/dat/<name>", with the characters
// that cannot stand in a URL path escaped, '%' included: the name is taken as it is written.
std::string PatchUrl(const std::string& baseUrl, const std::string& name);

// The archive's local name: the last component of the URL's path, unescaped, so that the name
// saved is the name fetched (LocalArchiveName(PatchUrl(b, "x/n")) is "n"). Empty when that is no
// plain file name (".", "..", a slash or a NUL inside).
std::string LocalArchiveName(const std::string& url);

// The archive's name as the progress line shows it: its UTF-8 decoded, or its bytes one for one
// when it is no valid UTF-8.
std::u16string ArchiveDisplayName(const std::string& fileName);
