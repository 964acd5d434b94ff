#include "flow/patch_step.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "base/errors.h"
#include "base/utf8_path.h"
#include "download/archive_download.h"
#include "download/archive_url.h"
#include "download/download_folder.h"
#include "download/download_texts.h"
#include "download/ranged_get.h"
#include "files/path_inside.h"
#include "flow/failure_text.h"
#include "flow/progress_line.h"
#include "flow/run_progress.h"
#include "flow/status_texts.h"
#include "install/archive_extract.h"
#include "install/staged_archive.h"
#include "install/streaming_extract.h"
#include "lists/launcher_state.h"
#include "lists/remote_lists.h"
#include "signature/archive_signature_check.h"

namespace {

// Bytes of the archive at `url`, fetched apart from its download (its index, read ahead).
StreamingExtract::Fetch FetchAhead(const std::string& url, const std::string& userAgent,
                                   const std::atomic<int>* cancel, const std::atomic<bool>* pause) {
    return [=](std::uint64_t offset, std::size_t size, const std::atomic<bool>& abort) {
        const std::optional<RangedPiece> piece = FetchRange(
            url, offset, offset + size - 1, userAgent, size, StopFlags{cancel, &abort, pause});
        if (!piece || piece->bytes.size() != size) throw NetworkError("no piece of the archive");
        return std::vector<std::uint8_t>(piece->bytes.begin(), piece->bytes.end());
    };
}

// The step's end, whichever way it goes: Play usable again.
struct PlayReenabler {
    UpdateUi* ui;
    ~PlayReenabler() { ui->SetPlayEnabled(true); }
};

}  // namespace

std::string ShortenStatusError(const std::string& text) {
    constexpr std::size_t kMaxUnits = 255;  // UTF-16 units, as the status line counts them
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        units += length == 4 ? 2 : 1;
        if (units > kMaxUnits) return text.substr(0, i);
        i += length;
    }
    return text;
}

std::u16string ArchiveDisplayName(const std::string& fileName) {
    std::u16string decoded = DecodeUtf8Text(fileName);
    if (ToUtf8(decoded) == fileName) return decoded;
    return WidenBytes(fileName);
}

PatchOutcome DownloadAndInstall(const PatchContext& ctx) {
    UpdateUi& ui = *ctx.ui;
    g_bUpdating = true;
    ui.SetPlayEnabled(false);
    PlayReenabler reenable{&ui};
    const std::string& url = ctx.url;
    ui.SetStatusText(status::kConnecting);

    const std::string fileName = LocalArchiveName(url);
    if (fileName.empty()) {
        ui.SetFailureText(status::kBadArchiveName, url);
        g_bUpdating = false;
        return PatchOutcome::Failed;
    }
    // The bytes of the last seconds spent downloading, from the start of each transfer.
    RunProgress progress(ui, DisplayName(ArchiveDisplayName(fileName)), ctx.retry.timeScale);
    bool bytesCame = false;  // a lost connection, rather than a server never reached
    auto fail = [&](const FailureText& text, bool networkError) {
        ui.SetFailureText(ShortenStatusError(text.sentence), text.detail);
        if (networkError) ui.SetCloseCaption(status::kCloseAfterError);
        progress.End();
        g_bUpdating = false;
        return PatchOutcome::Failed;
    };

    DownloadEvents events;
    events.onSize = [&](std::uint64_t announced) { progress.Begin(announced); };
    events.onStart = [&](std::uint64_t from) { progress.Start(from); };
    events.onProgress = [&](std::uint64_t done) {
        bytesCame = true;
        progress.Bytes(done);
    };
    // The bar keeps its place while paused, and while a retry waits: only the line says so.
    events.onPaused = [&](std::uint64_t) { progress.Paused(); };
    events.onResumed = [&] { progress.Resumed(); };
    events.onRetryWait = [&](double seconds, int nextTry, int maxTries, bool busy) {
        progress.RetryWait(seconds, nextTry, maxTries, busy);
    };
    events.onAddress = [&](std::size_t index) { ui.SetStatusText(status::MirrorText(index)); };

    // Closing the launcher sets the stop flag before it cancels: looked at after the cancel flag
    // was cleared for this step, a close is never lost between two steps.
    if (ctx.stop && ctx.stop->load()) {
        g_bUpdating = false;
        return PatchOutcome::Cancelled;
    }
    ArchiveDownload request;
    request.urls.push_back(url);
    request.urls.insert(request.urls.end(), ctx.mirrorUrls.begin(), ctx.mirrorUrls.end());
    request.userAgent = ctx.userAgent;
    request.cancel = ctx.cancel ? ctx.cancel : &g_bCancel;
    request.stop = ctx.stop;
    request.pause = ctx.pause;
    request.retry = ctx.retry;
    // Downloads and installs; a resumed archive that does not read back sound is fetched whole
    // once more before the step fails.
    for (int round = 0;; ++round) {
        try {
            request.file = PathInside(EnsureDownloadFolder(ctx.gameDir), fileName);
            request.resume = round == 0;
            // With publisher keys, the archive is hashed as it arrives and used only when signed.
            ArchiveSignatureCheck signature(ctx.publisherKeys, fileName, request.urls,
                                            ctx.userAgent);
            // The archive decodes behind the download; it moves into place only once whole and
            // signed.
            StreamingExtract streaming(request.file, fileName, ctx.gameDir,
                                       FetchAhead(url, ctx.userAgent, request.cancel, ctx.pause),
                                       ctx.stop);
            request.observers = signature.Observers();
            request.observers.push_back(&streaming);
            DownloadEvents roundEvents = events;
            roundEvents.onSize = [&](std::uint64_t announced) {
                events.onSize(announced);
                streaming.Begin(announced);
            };
            const DownloadOutcome outcome = DownloadArchive(request, roundEvents);
            if (outcome.result == DownloadResult::Cancelled) {
                ui.SetStatusText(status::kCancelled);
                // The Close handler has set the bar to 0; a position still queued must not
                // follow.
                progress.End();
                g_bUpdating = false;
                return PatchOutcome::Cancelled;
            }
            const SignatureStatus verdict = signature.Check();
            if (verdict != SignatureStatus::Good) {
                ::unlink(request.file.c_str());
                RemoveDownloadFolderIfEmpty(ctx.gameDir);
                // The kept part may be what was changed: the archive is fetched whole once more.
                if (verdict == SignatureStatus::Mismatch && outcome.resumed && round == 0) continue;
                return fail({signature.RefusalText(verdict), ""}, false);
            }
            ui.SetStatusText(status::kDownloaded);
            ui.SetStatusText(status::kExtracting);
            try {
                if (const std::unique_ptr<StagedArchive> staged = streaming.Finish())
                    staged->Install(ctx.stop);
                else
                    ExtractArchive(request.file, ctx.gameDir, ctx.stop);
            } catch (const std::exception& e) {
                ::unlink(request.file.c_str());
                RemoveDownloadFolderIfEmpty(ctx.gameDir);
                if (outcome.resumed && round == 0) continue;
                return fail(FileFailure(e.what(), status::kExtractFailed), false);
            }
        } catch (const NoSpaceError& e) {
            return fail({status::NoSpaceText(e.needed, e.available), e.what()}, false);
        } catch (const NetworkError& e) {
            return fail(NetworkFailure(e.what(), bytesCame), true);
        } catch (const FileError& e) {
            RemoveDownloadFolderIfEmpty(ctx.gameDir);
            return fail(FileFailure(e.what(), status::kFileWriteFailed), false);
        }
        break;
    }
    ui.SetStatusText(status::kExtracted);
    ::unlink(request.file.c_str());
    RemoveDownloadFolderIfEmpty(ctx.gameDir);
    ui.SetStatusText(status::kPatchDone);
    g_bUpdating = false;
    ui.SetProgressPos(0);
    return PatchOutcome::Installed;
}
