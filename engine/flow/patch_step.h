// One patch step: download one archive with a live progress line, install it into the game
// folder, delete it.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "download/archive_url.h"
#include "download/retry_policy.h"
#include "flow/update_ui.h"
#include "signature/public_key.h"

struct PatchContext {
    std::filesystem::path gameDir;
    std::string url;  // the archive to fetch
    std::string userAgent;
    UpdateUi* ui = nullptr;
    const std::atomic<int>* cancel = nullptr;  // the user cancelled this download
    const std::atomic<bool>* stop = nullptr;   // the run is to end: closing, or a confirmed cancel
    const std::atomic<bool>* pause = nullptr;  // the player paused the download (null: never)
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

// The archive's name as the progress line shows it: its UTF-8 decoded, or its bytes one for one
// when it is no valid UTF-8.
std::u16string ArchiveDisplayName(const std::string& fileName);
