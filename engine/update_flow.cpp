/*
 * Brings the game folder up to date in stages: version patches, single files that differ, the
 * chosen server's item table, then the client's start if asked for. The lists and their quote
 * positions are read from globals, which must be filled before the run. The first patch that is
 * not installed ends the flow, and a stop request is looked at between steps.
 */
#include "update_flow.h"

#include <algorithm>

#include "client_launch.h"
#include "crc32.h"
#include "launcher_state.h"
#include "patch_step.h"
#include "remote_lists.h"
#include "status_texts.h"
#include "version_file.h"

namespace {

// Without a stop flag the flow can't be stopped this way.
bool Stopped(const UpdateContext& ctx) {
    return ctx.stop && ctx.stop->load();
}

// Sets the patch URL for `archiveName`, clears the cancel flag and runs one patch step.
PatchOutcome RunPatch(const UpdateContext& ctx, const std::string& archiveName) {
    g_strPatchUrl = PatchUrl(ctx.baseUrl, archiveName);
    std::atomic<int>& cancel = ctx.cancel ? *ctx.cancel : g_bCancel;
    // A cancel left from an earlier step must not end this one. ctx.stop is not cleared, so a stop
    // asked for between steps still holds.
    cancel = 0;
    PatchContext patch{ctx.gameDir, g_strPatchUrl, ctx.userAgent, ctx.ui, &cancel, ctx.stop};
    for (const std::string& mirror : ctx.mirrors)
        patch.mirrorUrls.push_back(PatchUrl(mirror, archiveName));
    patch.retry = ctx.retry;
    patch.publisherKeys = ctx.publisherKeys;
    return DownloadAndInstall(patch);
}

// Meant for outcomes other than Installed, which the callers test first.
FlowResult ResultOf(PatchOutcome outcome) {
    return outcome == PatchOutcome::Cancelled ? FlowResult::Cancelled : FlowResult::Failed;
}

// The local file's checksum text equals the expected text (exactly, upper-case digits).
bool FileMatches(const CCrc32& crc32, const std::filesystem::path& file,
                 const std::string& expected) {
    std::uint32_t crc = 0;
    // A file whose checksum cannot be worked out counts as different, so its archive is fetched.
    return crc32.FileChecksum(file, crc) && ChecksumTextUpper(crc) == expected;
}

}  // namespace

FlowResult UpdateThreadProc(const UpdateContext& ctx) {
    const CCrc32 crc32;
    UpdateUi& ui = *ctx.ui;

    // Version patches, from the installed count to the end of the list.
    const int installed = std::max(0, VersionNumber(ReadInstalledVersion(ctx.gameDir)));
    // Each name lies between two quotes, so 10 positions give 5 versions; with 3 installed, the
    // loop runs patches 3 and 4 and saves 4, then 5. The minimum keeps the index within the
    // position array.
    const int count = std::min(g_nVersionQuotes, kVersionQuoteSlots) / 2;
    for (int v = installed; v < count; ++v) {
        if (Stopped(ctx)) return FlowResult::Cancelled;
        std::string name;
        GetQuotedField(g_strVersionList, g_anVersionQuotes, 2 * v, name);
        const PatchOutcome outcome = RunPatch(ctx, name);
        if (outcome != PatchOutcome::Installed) return ResultOf(outcome);
        // Saved after every patch, so a run that ends early resumes after the last one installed.
        // Going on without saving would leave the count behind the folder's real state.
        if (!WriteInstalledVersion(ctx.gameDir, v + 1)) {
            ui.SetStatusText(status::kVersionNotSaved);
            return FlowResult::Failed;
        }
    }

    // File checks: every complete entry whose file is missing or differs.
    for (int e = 0; e < kIpQuoteSlots / 6; ++e) {
        if (Stopped(ctx)) return FlowResult::Cancelled;
        // An entry has three quoted fields, so six positions: entry 2 has its path at 12, its
        // checksum at 14 and its archive at 16. Incomplete entries are passed over without failing
        // the run.
        if (!RecordComplete(g_anIpQuotes, 6 * e, 6)) continue;
        std::string path, checksum, archive;
        GetQuotedField(g_strIpList, g_anIpQuotes, 6 * e, path);
        GetQuotedField(g_strIpList, g_anIpQuotes, 6 * e + 2, checksum);
        GetQuotedField(g_strIpList, g_anIpQuotes, 6 * e + 4, archive);
        // Lists are written on Windows: a backslash separates folders there.
        std::replace(path.begin(), path.end(), '\\', '/');
        if (FileMatches(crc32, ctx.gameDir / path, checksum)) continue;
        const PatchOutcome outcome = RunPatch(ctx, archive);
        if (outcome != PatchOutcome::Installed) return ResultOf(outcome);
    }

    // The chosen server's item table.
    if (Stopped(ctx)) return FlowResult::Cancelled;
    // Read once, so that a choice changed meanwhile cannot mix two servers' fields.
    const int server = g_nServer.load();
    const int first = 8 * (server - 1);
    // Servers count from 1 with eight positions each: server 3 starts at 16. The range is tested
    // first, so RecordComplete never gets an index computed from a bad number.
    if (server < 1 || server > 10 || !RecordComplete(g_anServerQuotes, first, 8)) {
        ui.SetStatusText(server < 1 || server > 10 ? status::kNoServer : status::kServerIncomplete);
        return FlowResult::Failed;
    }
    std::u16string itemChecksum, launchArgument, itemArchive;
    GetQuotedField(g_strServerList, g_anServerQuotes, first + 2, itemChecksum);
    GetQuotedField(g_strServerList, g_anServerQuotes, first + 4, launchArgument);
    GetQuotedField(g_strServerList, g_anServerQuotes, first + 6, itemArchive);
    // Set even if the table already matches and no patch runs, so the global then names this
    // archive and not the last one patched.
    g_strPatchUrl = PatchUrl(ctx.baseUrl, ToUtf8(itemArchive));
    if (!FileMatches(crc32, ctx.gameDir / kItemTablePath, ToUtf8(itemChecksum))) {
        const PatchOutcome outcome = RunPatch(ctx, ToUtf8(itemArchive));
        if (outcome != PatchOutcome::Installed) return ResultOf(outcome);
    }

    if (!ctx.launch) return FlowResult::UpToDate;
    // The last look at the stop flag before the client is started.
    if (Stopped(ctx)) return FlowResult::Cancelled;
    const std::string stamp = LaunchStamp(std::chrono::system_clock::now(), ctx.stampOffset);
    if (!LaunchClient(ctx.gameDir, ToUtf8(launchArgument), stamp, ctx.clientRunner)) {
        ui.ShowMessage(status::kLaunchFailed);
        return FlowResult::LaunchFailed;
    }
    ui.ClientStarted();
    return FlowResult::Launched;
}
