#include "flow/repair_flow.h"

#include <cstdio>

#include "base/errors.h"
#include "delivery/local_record.h"
#include "flow/checking_progress.h"
#include "flow/delivery_site.h"
#include "flow/delivery_step.h"
#include "flow/delivery_texts.h"
#include "flow/failure_text.h"
#include "flow/patch_step.h"
#include "flow/status_texts.h"
#include "flow/version_file.h"

// Units step by 1024 and change at 1048576 bytes: 524288 gives "512.0 KB", 1048576 gives "1.0 MB".
std::string RepairSizeText(std::uint64_t bytes) {
    char text[32];
    if (bytes < (1u << 20))
        std::snprintf(text, sizeof text, "%.1f KB", bytes / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
    return text;
}

FlowResult RunRepair(const UpdateContext& ctx, RepairMode mode, RepairReport* report) {
    UpdateUi& ui = *ctx.ui;
    RepairReport local;
    RepairReport& out = report ? *report : local;
    const SiteAccess site = DeliveryAccess(ctx);
    const int installed = VersionNumber(ReadInstalledVersion(ctx.gameDir));
    try {
        const CheckedRecord checked = CheckSiteRecord(ctx, site);
        const std::optional<SiteRecord>& record = checked.record;
        // The installed manifest as the folder kept it, else the site's of that version.
        std::optional<LoadedManifest> manifest;
        if (auto kept = ReadInstalledManifest(ctx.gameDir); kept && kept->version == installed) {
            manifest.emplace();
            manifest->manifest = std::move(*kept);
        }
        // A site behind the folder's is no source of a manifest; the folder's own still serves.
        if (!manifest && checked.lagging) {
            ui.SetStatusText(status::kServerLaggingTryLater);
            return FlowResult::Failed;
        }
        if (!manifest && installed > 0) {
            const bool pinned = record && record->manifestVersion == installed;
            manifest = LoadManifest(site, installed, pinned ? &record->manifest : nullptr);
        }
        if (!manifest) {
            ui.SetStatusText(status::kNoManifest);
            return FlowResult::Failed;
        }
        ui.SetStatusText(status::kCheckingFiles);
        const DeliveryPlan plan =
            PlanDelivery(ctx.gameDir, manifest->manifest, nullptr,
                         mode == RepairMode::Verify ? PlanPurpose::Verify : PlanPurpose::Repair,
                         ctx.stop, CheckingProgress(ui));
        ui.SetProgressPos(0);
        if (plan.stopped) return FlowResult::Cancelled;
        for (const FilePlan& p : plan.files) out.files.push_back({p.state, p.entry->path});
        out.downloadBytes = plan.downloadBytes;
        if (plan.files.empty() && plan.folders.empty()) {
            ui.SetStatusText(status::kFilesSound);
            return FlowResult::UpToDate;
        }
        if (mode == RepairMode::Verify) {
            ui.SetStatusText(std::to_string(plan.files.size()) + " tập tin game không nguyên vẹn");
            return FlowResult::Failed;
        }
        ui.SetStatusText("Cần tải về " + RepairSizeText(plan.downloadBytes) + " để sửa " +
                         std::to_string(plan.files.size()) + " tập tin game");
        if (ctx.confirmRepair && !ctx.confirmRepair(plan.downloadBytes, plan.files.size())) {
            ui.SetStatusText(status::kRepairDeclined);
            return FlowResult::Cancelled;
        }
        // The local copy of the manifest stays as it was: the text is that of the installed one.
        std::string text;
        if (manifest->text.empty())
            text = FormatManifest(manifest->manifest);
        else
            text = manifest->text;
        const DeliveryOutcome outcome = ApplyPlan(ctx, site, manifest->manifest, text, plan);
        if (outcome == DeliveryOutcome::Cancelled) return FlowResult::Cancelled;
        if (outcome != DeliveryOutcome::Installed) return FlowResult::Failed;
        ui.SetStatusText(status::kRepairDone);
        return FlowResult::UpToDate;
    } catch (const DeliveryRefused& e) {
        ui.SetStatusText(ShortenStatusError(e.what()));
    } catch (const NetworkError& e) {
        if (site.flags.Raised()) return FlowResult::Cancelled;
        const FailureText text = NetworkFailure(e.what(), false);
        ui.SetFailureText(text.sentence, text.detail);
    } catch (const FileError& e) {
        const FailureText text = FileFailure(e.what(), status::kFileWriteFailed);
        ui.SetFailureText(text.sentence, text.detail);
    }
    ui.SetProgressPos(0);
    return FlowResult::Failed;
}
