#include "flow/update_flow.h"

#include <algorithm>

#include "files/crc32.h"
#include "flow/client_launch.h"
#include "flow/delivery_site.h"
#include "flow/delivery_step.h"
#include "flow/patch_step.h"
#include "flow/repair_flow.h"
#include "flow/status_texts.h"
#include "flow/version_file.h"
#include "lists/launcher_state.h"
#include "lists/remote_lists.h"

namespace {

bool Stopped(const UpdateContext& ctx) {
    return ctx.stop && ctx.stop->load();
}

// Sets the patch URL for `archiveName`, clears the cancel flag and runs one patch step.
PatchOutcome RunPatch(const UpdateContext& ctx, const std::string& archiveName) {
    g_strPatchUrl = PatchUrl(ctx.baseUrl, archiveName);
    std::atomic<int>& cancel = ctx.cancel ? *ctx.cancel : g_bCancel;
    cancel = 0;
    PatchContext patch;
    patch.gameDir = ctx.gameDir;
    patch.url = g_strPatchUrl;
    patch.userAgent = ctx.userAgent;
    patch.ui = ctx.ui;
    patch.cancel = &cancel;
    patch.stop = ctx.stop;
    patch.pause = ctx.pause;
    for (const std::string& mirror : ctx.mirrors)
        patch.mirrorUrls.push_back(PatchUrl(mirror, archiveName));
    patch.retry = ctx.retry;
    patch.publisherKeys = ctx.publisherKeys;
    return DownloadAndInstall(patch);
}

// What a step that did not install means for the run. A step that ended because the run is to
// end (an extraction stopped half-way reads as a failure) is a cancel.
FlowResult ResultOf(const UpdateContext& ctx, PatchOutcome outcome) {
    if (outcome == PatchOutcome::Cancelled) return FlowResult::Cancelled;
    if (!Stopped(ctx)) return FlowResult::Failed;
    ctx.ui->SetStatusText(status::kCancelled);
    ctx.ui->SetProgressPos(0);
    return FlowResult::Cancelled;
}

// The local file's checksum text equals the expected text (exactly, upper-case digits).
bool FileMatches(const CCrc32& crc32, const std::filesystem::path& file,
                 const std::string& expected, const std::atomic<bool>* stop) {
    std::uint32_t crc = 0;
    return crc32.FileChecksum(file, crc, stop) && ChecksumTextUpper(crc) == expected;
}

// Claims the launch: false when the run was stopped first. Raising the flag here makes a cancel
// that comes later find the run over, so no cancel is ever followed by a start.
bool ClaimLaunch(const UpdateContext& ctx) {
    return !ctx.stop || !ctx.stop->exchange(true);
}

}  // namespace

FlowResult UpdateThreadProc(const UpdateContext& ctx) {
    const CCrc32 crc32;
    UpdateUi& ui = *ctx.ui;
    // An earlier run's cancel is over: the delivery steps look at this flag before any patch step
    // clears it (a cancel of this run raises the stop flag first, so none is lost).
    (ctx.cancel ? *ctx.cancel : g_bCancel) = 0;
    if (ctx.repair) return RunRepair(ctx, RepairMode::Repair);

    // Version patches, from the installed count to the end of the list.
    const int installed = std::max(0, VersionNumber(ReadInstalledVersion(ctx.gameDir)));
    // The site's delivery data, when it offers a manifest for the newest version.
    int next = installed;
    // Every server is behind the folder: their lists are older than the ones the folder took, so
    // nothing they name is fetched (a version patch, a file check's or an item table's archive
    // would take files back); the game starts with the chosen server's launch argument.
    bool lagging = false;
    const DeliveryOutcome delivery = RunDelivery(ctx, installed);
    const int count = ListedVersionCount();
    switch (delivery) {
        case DeliveryOutcome::NotOffered:
            break;
        case DeliveryOutcome::Lagging:
            lagging = true;
            break;
        case DeliveryOutcome::Installed:
            if (!WriteInstalledVersion(ctx.gameDir, count)) {
                ui.SetStatusText(status::kVersionNotSaved);
                return FlowResult::Failed;
            }
            next = count;
            break;
        case DeliveryOutcome::Cancelled:
            return FlowResult::Cancelled;
        case DeliveryOutcome::Failed:
            return FlowResult::Failed;
    }
    for (int v = next; v < count && !lagging; ++v) {
        if (Stopped(ctx)) return FlowResult::Cancelled;
        std::string name;
        GetQuotedField(g_strVersionList, g_anVersionQuotes, 2 * v, name);
        const PatchOutcome outcome = RunPatch(ctx, name);
        if (outcome != PatchOutcome::Installed) return ResultOf(ctx, outcome);
        if (!WriteInstalledVersion(ctx.gameDir, v + 1)) {
            ui.SetStatusText(status::kVersionNotSaved);
            return FlowResult::Failed;
        }
    }

    // File checks: every complete entry whose file is missing or differs.
    for (int e = 0; e < kIpQuoteSlots / 6 && !lagging; ++e) {
        if (Stopped(ctx)) return FlowResult::Cancelled;
        if (!RecordComplete(g_anIpQuotes, 6 * e, 6)) continue;
        std::string path, checksum, archive;
        GetQuotedField(g_strIpList, g_anIpQuotes, 6 * e, path);
        GetQuotedField(g_strIpList, g_anIpQuotes, 6 * e + 2, checksum);
        GetQuotedField(g_strIpList, g_anIpQuotes, 6 * e + 4, archive);
        // Lists are written on Windows: a backslash separates folders there.
        std::replace(path.begin(), path.end(), '\\', '/');
        // Only files inside the game folder are checked. Any other path is skipped like an
        // incomplete entry: nothing is read and nothing fetched, so the server learns nothing
        // about files elsewhere.
        std::uint32_t crc = 0;
        const ChecksumState state = crc32.FileChecksumInFolder(ctx.gameDir, path, crc, ctx.stop);
        if (state == ChecksumState::Stopped) return FlowResult::Cancelled;
        if (state == ChecksumState::Refused) continue;
        if (state == ChecksumState::Done && ChecksumTextUpper(crc) == checksum) continue;
        const PatchOutcome outcome = RunPatch(ctx, archive);
        if (outcome != PatchOutcome::Installed) return ResultOf(ctx, outcome);
    }

    // The chosen server's item table.
    if (Stopped(ctx)) return FlowResult::Cancelled;
    const int server = g_nServer.load();
    const int first = 8 * (server - 1);
    if (server < 1 || server > 10 || !RecordComplete(g_anServerQuotes, first, 8)) {
        ui.SetStatusText(server < 1 || server > 10 ? status::kNoServer : status::kServerIncomplete);
        return FlowResult::Failed;
    }
    std::u16string itemChecksum, launchArgument, itemArchive;
    GetQuotedField(g_strServerList, g_anServerQuotes, first + 2, itemChecksum);
    GetQuotedField(g_strServerList, g_anServerQuotes, first + 4, launchArgument);
    GetQuotedField(g_strServerList, g_anServerQuotes, first + 6, itemArchive);
    g_strPatchUrl = PatchUrl(ctx.baseUrl, ToUtf8(itemArchive));
    if (!lagging &&
        !FileMatches(crc32, ctx.gameDir / kItemTablePath, ToUtf8(itemChecksum), ctx.stop)) {
        if (Stopped(ctx)) return FlowResult::Cancelled;
        const PatchOutcome outcome = RunPatch(ctx, ToUtf8(itemArchive));
        if (outcome != PatchOutcome::Installed) return ResultOf(ctx, outcome);
    }

    if (!ctx.launch) return FlowResult::UpToDate;
    if (!ClaimLaunch(ctx)) return FlowResult::Cancelled;
    const std::string stamp = LaunchStamp(std::chrono::system_clock::now(), ctx.stampOffset);
    const LaunchOutcome launched =
        LaunchClient(ctx.gameDir, ToUtf8(launchArgument), stamp, ctx.clientRunner);
    if (launched != LaunchOutcome::Started) {
        ui.ShowMessage(launched == LaunchOutcome::NoWine ? status::kNoWine : status::kLaunchFailed);
        return FlowResult::LaunchFailed;
    }
    ui.ClientStarted();
    return FlowResult::Launched;
}
