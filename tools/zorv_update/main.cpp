// zorv-update: the launcher's update, without a window.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "base/errors.h"
#include "command_line.h"
#include "console_ui.h"
#include "download/archive_download.h"
#include "download/base_url.h"
#include "download/rate_limit.h"
#include "files/moved_aside.h"
#include "files/run_lock.h"
#include "flow/delivery_texts.h"
#include "flow/repair_flow.h"
#include "flow/status_texts.h"
#include "flow/update_flow.h"
#include "flow/update_worker.h"
#include "lists/mirror_lists.h"
#include "lists/remote_lists.h"
#include "platform/long_paths.h"
#include "signature/public_key.h"
#include "zorv_settings.h"

namespace {

// Set by the signal thread and handed to the flows as ctx.stop.
std::atomic<bool> g_stop{false};

// Ctrl-C (or a TERM) cancels the running download and ends the run; a second one ends at once.
void StartSignalWatcher() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Threads started after this inherit the blocked mask, so the signals wait for sigwait below
    // instead of killing the process. It therefore has to run before the threads that do the work
    // are started.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Handling the signal in an ordinary thread lets it call RequestCancel, free of the limits on
    // what a signal handler may call.
    std::thread([set] {
        int signalNumber = 0;
        sigwait(&set, &signalNumber);
        g_stop = true;
        RequestCancel();
        sigwait(&set, &signalNumber);
        // Ends the process without destructors or flushing, so a run that is stuck cannot hold it
        // up. 130 is the shell's usual status for an interrupt, used here for SIGTERM too.
        _exit(130);
    }).detach();
}

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "zorv-update: %s\n", message.c_str());
    return code;
}

// --verify and --repair: one line per file that does not hold, then the repair.
int CheckFiles(const UpdateOptions& options, const std::filesystem::path& gameDir,
               const PublisherKeys& keys) {
    ConsoleUi ui(stdout, ::isatty(STDOUT_FILENO));
    UpdateContext ctx;
    ctx.gameDir = gameDir;
    ctx.baseUrl = options.baseUrl;
    ctx.userAgent = "zorv-update";
    ctx.ui = &ui;
    ctx.stop = &g_stop;
    ctx.publisherKeys = keys;
    ctx.mirrors = options.mirrors;
    if (!options.retry) ctx.retry = RetryPolicy::None();
    RepairReport report;
    // The report is filled in both modes, so the bad files are listed after a repair as well, even
    // one that then returns 0.
    const FlowResult result =
        RunRepair(ctx, options.verify ? RepairMode::Verify : RepairMode::Repair, &report);
    for (const RepairReport::Bad& bad : report.files)
        std::printf("%s: %s\n",
                    bad.state == FileState::Missing ? status::kFileMissing : status::kFileChanged,
                    bad.path.c_str());
    std::fflush(stdout);
    if (result == FlowResult::UpToDate) return 0;
    if (result == FlowResult::Cancelled) return Fail(1, status::kCancelled);
    // The bad files have already been printed to stdout, so a failed verify adds no message. With
    // no bad file listed, the failure lies elsewhere and the last status text explains it.
    if (options.verify && !report.files.empty()) return 1;
    return Fail(1, ui.LastStatus());
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    // Skips argv[0], so the parser sees only real arguments.
    const auto options = ParseUpdateOptions(std::vector<std::string>(argv + 1, argv + argc),
                                            zorv::settings::kUpdateBaseUrl, error,
                                            SplitBaseUrls(zorv::settings::kUpdateMirrors));
    if (!options) {
        std::fprintf(stderr, "zorv-update: %s\n%s", error.c_str(), kUpdateUsage);
        return 2;
    }
    // Help and version are answered before keys, folder and lock are looked at, so they work even
    // where an update could not run.
    if (options->help) {
        std::fputs(kUpdateUsage, stdout);
        return 0;
    }
    if (options->version) {
        std::printf("zorv-update %s\n", ZORV_VERSION);
        return 0;
    }
    // The publisher's keys: those given on the command line, else the build's.
    PublisherKeys keys;
    std::string keysText = zorv::settings::kPublisherKeys;
    if (!options->publicKeys.empty()) {
        keysText.clear();
        // Joins the given keys as "KEY1;KEY2;" so that they pass through the same parser as the
        // built-in list.
        for (const std::string& key : options->publicKeys) keysText += key + ";";
    }
    // Parsed before any list is fetched. A key that cannot be read ends the run with 2, like a
    // usage error.
    if (!ParsePublicKeyList(keysText, keys, error)) return Fail(2, error);
    // Set before the lists are loaded, ahead of the transfers that follow.
    SetDownloadRateLimit(options->limitRate);
    // Started before the lists are loaded, so Ctrl-C is already handled during that step.
    StartSignalWatcher();

    std::error_code ec;
    const std::filesystem::path gameDir = RealPath(options->dir, ec);
    // ec is tested first: when resolving the path failed, its message is reported rather than "not
    // a folder".
    if (ec || !std::filesystem::is_directory(gameDir))
        return Fail(1, options->dir + ": " + (ec ? ec.message() : "not a folder"));
    // One run per folder, held until the process ends.
    std::string lockError;
    // Taken before old copies are removed and lists are loaded, so a second run on the same folder
    // stops ahead of both. The pointer must live in main to cover the repair and the update below.
    const std::unique_ptr<RunLock> runLock = RunLock::TryAcquire(gameDir, lockError);
    if (!runLock) return Fail(1, lockError);
    // Copies of this program (or the launcher) moved aside by an update that replaced them.
    for (const std::string& line : RemoveMovedAsideCopies(gameDir))
        std::fprintf(stderr, "zorv-update: old copy %s\n", line.c_str());

    ResetLauncherState(options->baseUrl);
    ComputeItemChecksum(gameDir);
    int serverQuotes = 0;
    std::vector<std::string> bases{options->baseUrl};
    // The base address stays in front and the mirrors keep their order, which is the order of
    // trying.
    bases.insert(bases.end(), options->mirrors.begin(), options->mirrors.end());
    ListFetchOptions listOptions;
    // Gives the lists the same single attempt that RetryPolicy::None() gives the flows later.
    if (!options->retry) listOptions.maxTries = 1;
    try {
        LoadListsFromMirrors(bases, gameDir, "zorv-update", serverQuotes, listOptions, nullptr,
                             keys);
    } catch (const std::exception& e) {
        return Fail(1, e.what());
    }
    // Comes before --server is applied, so that an explicit choice is the last to write g_nServer.
    PreselectServers(serverQuotes);
    // Branches off before a server is required, so checking or repairing works even when none is
    // selected.
    if (options->verify || options->repair) return CheckFiles(*options, gameDir, keys);
    // Each server takes 8 entries, so --server 3 tests those from index 16. Without the option the
    // pre-selected number stands.
    if (options->server) {
        // A server the list does not hold is a usage error, like a number out of range.
        if (!RecordComplete(g_anServerQuotes, 8 * (options->server - 1), 8))
            return Fail(2, "--server " + std::to_string(options->server) + ": " +
                               status::kServerIncomplete);
        g_nServer = options->server;
    }
    // Still 0 here means that neither the option nor the pre-selection gave a server.
    if (g_nServer == 0) return Fail(2, status::kNoServer);

    std::u16string name;
    GetQuotedField(g_strServerList, g_anServerQuotes, 8 * (g_nServer - 1), name);
    ConsoleUi ui(stdout, ::isatty(STDOUT_FILENO));
    std::printf("Server %d: %s\n", g_nServer.load(), ToUtf8(name).c_str());

    // Unlike the context in CheckFiles, this one also carries the client runner, the stamp offset
    // and the launch choice, because this path can start the client.
    UpdateContext ctx;
    ctx.gameDir = gameDir;
    ctx.baseUrl = options->baseUrl;
    ctx.userAgent = "zorv-update";
    ctx.clientRunner = zorv::settings::kClientRunner;
    ctx.stampOffset = zorv::settings::kLaunchStampOffset;
    ctx.launch = options->launch;
    ctx.ui = &ui;
    ctx.stop = &g_stop;
    ctx.publisherKeys = keys;
    ctx.mirrors = options->mirrors;
    if (!options->retry) ctx.retry = RetryPolicy::None();
    const FlowResult result = UpdateThreadProc(ctx);

    // A failed launch is reported with the text from ShowMessage; a failed update falls out of the
    // switch and uses the last status text.
    switch (result) {
        case FlowResult::Launched:
        case FlowResult::UpToDate:
            return 0;
        case FlowResult::LaunchFailed:
            return Fail(1, ui.LastMessage());
        case FlowResult::Cancelled:
            return Fail(1, status::kCancelled);
        case FlowResult::Failed:
            break;
    }
    return Fail(1, ui.LastStatus());
}
