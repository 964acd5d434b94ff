/*
 * Brings the game folder up to the newest listed version from a manifest. RunDelivery checks the
 * site record, loads the new and previous manifests, compares the local files to make a plan and
 * hands it to ApplyPlan, which downloads, installs and then records the manifest. Failures caught
 * along the way go through Fail, which makes Play usable again and clears g_bUpdating. The
 * outcomes NotOffered and Lagging are returned before a plan is made.
 */
#include "flow/delivery_step.h"

#include <atomic>

#include "base/errors.h"
#include "delivery/delivery_apply.h"
#include "delivery/local_record.h"
#include "download/download_texts.h"
#include "flow/checking_progress.h"
#include "flow/delivery_site.h"
#include "flow/delivery_texts.h"
#include "flow/failure_text.h"
#include "flow/patch_step.h"
#include "flow/run_progress.h"
#include "flow/status_texts.h"
#include "lists/launcher_state.h"

namespace {

// The step's end, whichever way it goes: Play usable again.
struct PlayReenabler {
    UpdateUi* ui;
    ~PlayReenabler() { ui->SetPlayEnabled(true); }
};

// The network flag changes only the Close caption. Play is enabled here too, since a failure can
// come before RunDelivery has its PlayReenabler.
DeliveryOutcome Fail(const UpdateContext& ctx, const FailureText& text, bool network) {
    ctx.ui->SetFailureText(ShortenStatusError(text.sentence), text.detail);
    if (network) ctx.ui->SetCloseCaption(status::kCloseAfterError);
    ctx.ui->SetProgressPos(0);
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
    // The record's hash is for the target version, so none is passed here. A refused manifest
    // throws and fails the run, while a site without one gives nothing and planning goes on
    // without it.
    if (auto loaded = LoadManifest(site, installed, nullptr)) return std::move(loaded->manifest);
    return std::nullopt;
}

}  // namespace

DeliveryOutcome ApplyPlan(const UpdateContext& ctx, const SiteAccess& site,
                          const Manifest& manifest, const std::string& text,
                          const DeliveryPlan& plan) {
    UpdateUi& ui = *ctx.ui;
    // One line for the whole run, under the version it brings the folder to.
    RunProgress progress(ui, RunProgressName(manifest.version), ctx.retry.timeScale);
    progress.Begin(plan.downloadBytes);
    std::atomic<bool> bytesCame{false};  // a lost connection, rather than a server never reached
    DeliveryEvents events;
    const auto paused = [&] { return ctx.pause && ctx.pause->load(); };
    events.onProgress = [&](const std::string&, std::uint64_t done, std::uint64_t total) {
        if (done > 0) bytesCame = true;
        if (paused()) {  // the line stays on the pause until the downloads go on
            progress.Paused();
            return;
        }
        progress.Bytes(done, total);
    };
    events.onRetryWait = [&](double seconds, int nextTry, int maxTries, bool busy) {
        progress.RetryWait(seconds, nextTry, maxTries, busy);
    };
    events.onPaused = [&] {
        if (paused()) progress.Paused();
    };
    try {
        const ApplyResult result = ApplyDelivery(ctx.gameDir, manifest, plan, site, events);
        if (result == ApplyResult::Cancelled) {
            ui.SetStatusText(status::kCancelled);
            progress.End();
            g_bUpdating = false;
            return DeliveryOutcome::Cancelled;
        }
        // Reached only when ApplyDelivery neither threw nor was cancelled, so a later
        // PreviousManifest does not take a half-done install for a whole one.
        WriteInstalledManifest(ctx.gameDir, text);
    } catch (const NetworkError& e) {
        if (site.flags.Raised()) {
            ui.SetStatusText(status::kCancelled);
            progress.End();
            g_bUpdating = false;
            return DeliveryOutcome::Cancelled;
        }
        return Fail(ctx, NetworkFailure(e.what(), bytesCame), true);
    } catch (const FileError& e) {
        return Fail(ctx, FileFailure(e.what(), status::kFileWriteFailed), false);
    } catch (const std::exception& e) {
        // Clauses are tried in order, so this general one must stay last; what it catches is shown
        // as an extraction failure.
        return Fail(ctx, FileFailure(e.what(), status::kExtractFailed), false);
    }
    progress.End();
    return DeliveryOutcome::Installed;
}

DeliveryOutcome RunDelivery(const UpdateContext& ctx, int installed) {
    UpdateUi& ui = *ctx.ui;
    // This resets the cancel flag, so it must run before the work that a cancel should stop.
    const SiteAccess site = DeliveryAccess(ctx);
    try {
        const CheckedRecord checked = CheckSiteRecord(ctx, site);
        if (checked.lagging) {
            // A folder behind the kept version count cannot catch up from lagging servers: with 12
            // kept, 11 installed fails and 12 installed returns Lagging.
            if (installed < ReadKeptVersionCount(ctx.gameDir))
                return Fail(ctx, {status::kServerLaggingTryLater, ""}, true);
            ui.SetStatusText(status::kServerLagging);
            return DeliveryOutcome::Lagging;
        }
        const std::optional<SiteRecord>& record = checked.record;
        const int count = ListedVersionCount();
        // The manifest must be for exactly the newest listed version: with 12 listed, a record for
        // 11 is not offered, and a folder already at 12 needs nothing.
        if (!record || record->manifestVersion != count || installed >= count)
            return DeliveryOutcome::NotOffered;
        g_bUpdating = true;
        ui.SetPlayEnabled(false);
        PlayReenabler reenable{&ui};
        ui.SetStatusText(status::kConnecting);
        // With a pinned hash LoadManifest throws rather than return nothing, so target is used
        // below without a test.
        const std::optional<LoadedManifest> target = LoadManifest(site, count, &record->manifest);
        const std::optional<Manifest> previous = PreviousManifest(ctx, site, installed);
        ui.SetStatusText(status::kCheckingFiles);
        const DeliveryPlan plan =
            PlanDelivery(ctx.gameDir, target->manifest, previous ? &*previous : nullptr,
                         PlanPurpose::Update, ctx.stop, CheckingProgress(ui));
        ui.SetProgressPos(0);
        if (plan.stopped) {
            g_bUpdating = false;
            return DeliveryOutcome::Cancelled;
        }
        const DeliveryOutcome outcome = ApplyPlan(ctx, site, target->manifest, target->text, plan);
        // ApplyPlan has already reported the other outcomes and cleared g_bUpdating.
        if (outcome != DeliveryOutcome::Installed) return outcome;
        ui.SetStatusText(status::kExtracted);
        ui.SetStatusText(status::kPatchDone);
        g_bUpdating = false;
        return outcome;
    } catch (const DeliveryRefused& e) {
        return Fail(ctx, {e.what(), ""}, false);
    } catch (const NetworkError& e) {
        if (site.flags.Raised()) return DeliveryOutcome::Cancelled;
        // ApplyPlan handles its own network errors, so one that lands here comes from the record
        // or the manifests, before game files are downloaded.
        return Fail(ctx, NetworkFailure(e.what(), false), true);
    } catch (const FileError& e) {
        return Fail(ctx, FileFailure(e.what(), status::kFileWriteFailed), false);
    }
}
