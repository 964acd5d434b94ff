// What Play runs: version patches, file checks, the chosen server's item table, then the client.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "download/retry_policy.h"
#include "flow/update_ui.h"
#include "signature/public_key.h"

struct UpdateContext {
    std::filesystem::path gameDir;  // the game folder: every local name is taken under it
    std::string baseUrl;            // the update server
    std::string userAgent;
    // Put in front of client.exe; empty: automatic (Wine for a Windows client, else none).
    std::string clientRunner;
    long long stampOffset = 0;  // seconds added to the launch stamp
    bool launch = true;         // false: stop once the files are up to date
    UpdateUi* ui = nullptr;
    std::atomic<int>* cancel = nullptr;  // the download's cancel flag (g_bCancel when null)
    // Set when the run is to end: closing, or a confirmed cancel. The launch raises it too, as it
    // starts the client: whichever comes first wins, so a cancel never lets the client start.
    std::atomic<bool>* stop = nullptr;
    // The player's pause: while raised, a download ends its transfer, keeping its bytes, and
    // waits; lowered, it goes on from the same byte (null: never paused).
    const std::atomic<bool>* pause = nullptr;
    std::vector<std::string> mirrors;  // further update servers, tried in order after baseUrl
    RetryPolicy retry;                 // how archive downloads are tried again
    PublisherKeys publisherKeys;       // none: nothing is checked; else archives must be signed
    // A site record older than this is reported on the status line (the site may be frozen).
    std::chrono::seconds siteRecordMaxAge{30 * 24 * 3600};
    bool repair = false;  // check the installed files and fetch only what is bad, then stop
    // Asked on the worker thread once a repair knows what it must fetch (bytes to download, files
    // to mend): false ends the run with nothing changed. None: the repair goes on.
    std::function<bool(std::uint64_t downloadBytes, std::size_t files)> confirmRepair;
};

enum class FlowResult {
    Launched,      // the client started; the launcher ends with exit code 1
    UpToDate,      // everything is up to date and the client was not to be started
    Cancelled,     // the user cancelled a download
    Failed,        // a step failed; the status line says why
    LaunchFailed,  // the client could not be started
};

// Runs the whole flow on the calling thread with the lists of the shared state. A step that
// fails or is cancelled ends the flow before "game.ver" is advanced and before the client starts;
// once `stop` is raised no later step starts (an extraction under way either moves all of its
// files into place or none) and the client is not started.
FlowResult UpdateThreadProc(const UpdateContext& ctx);
