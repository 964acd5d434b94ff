#include "flow/delivery_step.h"

#include <chrono>

#include "base/errors.h"
#include "delivery/delivery_apply.h"
#include "delivery/local_record.h"
#include "download/download_texts.h"
#include "flow/delivery_site.h"
#include "flow/delivery_texts.h"
#include "flow/patch_step.h"
#include "flow/progress_line.h"
#include "flow/speed_meter.h"
#include "flow/status_texts.h"
#include "lists/launcher_state.h"

namespace {

// The step's end, whichever way it goes: Play usable again.
struct PlayReenabler {
    UpdateUi* ui;
    ~PlayReenabler() { ui->SetPlayEnabled(true); }
};

DeliveryOutcome Fail(const UpdateContext& ctx, const std::string& text, bool network) {
    ctx.ui->SetStatusText(ShortenStatusError(text));
    if (network) ctx.ui->SetCloseCaption(status::kCloseAfterError);
    ctx.ui->SetPlayEnabled(true);
    g_bUpdating = false;
    return DeliveryOutcome::Failed;
}

// The manifest the folder last installed whole, else the site's manifest of the installed
// version: the files it lists and the new one does not are removed.
std::optional<Manifest> PreviousManifest(const UpdateContext& ctx, const SiteAccess& site,
                                         int installed) {
    if (auto local = ReadInstalledManifest(ctx.gameDir)) return local;
    if (installed < 1) return std::nullopt;
    if (auto loaded = LoadManifest(site, installed, nullptr)) return std::move(loaded->manifest);
    return std::nullopt;
}

}  // namespace

DeliveryOutcome ApplyPlan(const UpdateContext& ctx, const SiteAccess& site,
                          const Manifest& manifest, const std::string& text,
                          const DeliveryPlan& plan) {
    UpdateUi& ui = *ctx.ui;
    SpeedMeter speed;
    speed.Start(std::chrono::steady_clock::now(), 0);
    // The whole grows when bytes must come again (a delta that gave way to its object): the
    // bar's range follows it.
    std::uint64_t barTotal = plan.downloadBytes;
    int shift = ProgressBarShift(barTotal);
    ui.SetProgressRange(ProgressBarValue(barTotal, shift));
    DeliveryEvents events;
    const auto paused = [&] { return ctx.pause && ctx.pause->load(); };
    events.onProgress = [&](const std::string& path, std::uint64_t done, std::uint64_t total) {
        speed.Add(std::chrono::steady_clock::now(), done);
        if (paused()) {  // the line stays on the pause until the downloads go on
            ui.SetStatusText(status::kPaused);
            return;
        }
        const std::string name = path.substr(path.rfind('/') + 1);
        if (total != barTotal) {
            barTotal = total;
            shift = ProgressBarShift(total);
            ui.SetProgressRange(ProgressBarValue(total, shift));
        }
        ui.SetProgressPos(ProgressBarValue(done, shift));
        ui.SetStatusText(ProgressLineAtSpeed(DisplayName(ArchiveDisplayName(name)), done, total,
                                             speed.BytesPerSecond()));
    };
    events.onRetryWait = [&](double seconds, int nextTry, int maxTries, bool busy) {
        ui.SetStatusText(status::RetryWaitText(seconds, nextTry, maxTries, busy));
    };
    events.onPaused = [&] {
        if (paused()) ui.SetStatusText(status::kPaused);
    };
    try {
        const ApplyResult result = ApplyDelivery(ctx.gameDir, manifest, plan, site, events);
        if (result == ApplyResult::Cancelled) {
            ui.SetStatusText(status::kCancelled);
            ui.SetProgressPos(0);
            g_bUpdating = false;
            return DeliveryOutcome::Cancelled;
        }
        WriteInstalledManifest(ctx.gameDir, text);
    } catch (const NetworkError& e) {
        if (site.flags.Raised()) {
            ui.SetStatusText(status::kCancelled);
            ui.SetProgressPos(0);
            g_bUpdating = false;
            return DeliveryOutcome::Cancelled;
        }
        return Fail(ctx, e.what(), true);
    } catch (const FileError& e) {
        return Fail(ctx, std::string(status::kFileWriteFailed) + " " + e.what(), false);
    } catch (const std::exception& e) {
        return Fail(ctx, std::string(status::kExtractFailed) + ": " + e.what(), false);
    }
    ui.SetProgressPos(0);
    return DeliveryOutcome::Installed;
}

DeliveryOutcome RunDelivery(const UpdateContext& ctx, int installed, int count) {
    UpdateUi& ui = *ctx.ui;
    const SiteAccess site = DeliveryAccess(ctx);
    try {
        const std::optional<SiteRecord> record = CheckSiteRecord(ctx, site);
        if (!record || record->manifestVersion != count || installed >= count)
            return DeliveryOutcome::NotOffered;
        g_bUpdating = true;
        ui.SetPlayEnabled(false);
        PlayReenabler reenable{&ui};
        ui.SetStatusText(status::kConnecting);
        const std::optional<LoadedManifest> target = LoadManifest(site, count, &record->manifest);
        const std::optional<Manifest> previous = PreviousManifest(ctx, site, installed);
        ui.SetStatusText(status::kCheckingFiles);
        const DeliveryPlan plan =
            PlanDelivery(ctx.gameDir, target->manifest, previous ? &*previous : nullptr,
                         PlanPurpose::Update, ctx.stop);
        if (plan.stopped) {
            g_bUpdating = false;
            return DeliveryOutcome::Cancelled;
        }
        const DeliveryOutcome outcome = ApplyPlan(ctx, site, target->manifest, target->text, plan);
        if (outcome != DeliveryOutcome::Installed) return outcome;
        ui.SetStatusText(status::kExtracted);
        ui.SetStatusText(status::kPatchDone);
        g_bUpdating = false;
        return outcome;
    } catch (const DeliveryRefused& e) {
        return Fail(ctx, e.what(), false);
    } catch (const NetworkError& e) {
        if (site.flags.Raised()) return DeliveryOutcome::Cancelled;
        return Fail(ctx, e.what(), true);
    } catch (const FileError& e) {
        return Fail(ctx, std::string(status::kFileWriteFailed) + " " + e.what(), false);
    }
}
