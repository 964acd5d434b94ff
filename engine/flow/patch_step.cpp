#include "flow/patch_step.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/utf8_path.h"
#include "download/archive_download.h"
#include "download/archive_url.h"
#include "download/download_folder.h"
#include "download/download_texts.h"
#include "download/ranged_get.h"
#include "flow/progress_line.h"
#include "flow/speed_meter.h"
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

namespace {

// The bytes of the character that `lead` starts, and the UTF-16 units it takes.
std::size_t CharBytes(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    return b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
}

std::size_t CharUnits(char lead) {
    return CharBytes(lead) == 4 ? 2 : 1;
}

// `text` as it is while it takes at most `units` UTF-16 units; else the first and the last
// `units / 2` of them around an ellipsis, never cutting a character.
std::string ElideMiddle(std::string_view text, std::size_t units) {
    std::vector<std::size_t> starts;  // of the characters
    std::size_t total = 0;
    for (std::size_t i = 0; i < text.size(); i += CharBytes(text[i])) {
        starts.push_back(i);
        total += CharUnits(text[i]);
    }
    if (total <= units) return std::string(text);
    std::size_t head = 0, headUnits = 0;
    while (head < starts.size() && headUnits + CharUnits(text[starts[head]]) <= units / 2)
        headUnits += CharUnits(text[starts[head++]]);
    std::size_t tail = starts.size(), tailUnits = 0;
    while (tail > head && tailUnits + CharUnits(text[starts[tail - 1]]) <= units / 2)
        tailUnits += CharUnits(text[starts[--tail]]);
    const std::size_t headEnd = head < starts.size() ? starts[head] : text.size();
    const std::size_t tailStart = tail < starts.size() ? starts[tail] : text.size();
    return std::string(text.substr(0, headEnd)) + "\u2026" + std::string(text.substr(tailStart));
}

}  // namespace

std::string ShortenStatusError(const std::string& text) {
    constexpr std::size_t kMaxUnits = 255;  // UTF-16 units, as the status line counts them
    // A long path (a word holding a '/', up to 4095 bytes) keeps its start and its end, so that
    // what the text says after it still shows.
    constexpr std::size_t kMaxPathUnits = 100;
    std::string shown;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = std::string_view(text).substr(start, end - start);
        shown += word.find('/') != std::string_view::npos ? ElideMiddle(word, kMaxPathUnits)
                                                          : std::string(word);
        if (end < text.size()) shown += ' ';
        start = end + 1;
    }
    std::size_t units = 0;
    for (std::size_t i = 0; i < shown.size(); i += CharBytes(shown[i])) {
        units += CharUnits(shown[i]);
        if (units > kMaxUnits) return shown.substr(0, i);
    }
    return shown;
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

    auto fail = [&](const std::string& text, bool networkError) {
        ui.SetStatusText(ShortenStatusError(text));
        if (networkError) ui.SetCloseCaption(status::kCloseAfterError);
        g_bUpdating = false;
        return PatchOutcome::Failed;
    };

    const std::string fileName = LocalArchiveName(url);
    if (fileName.empty()) return fail(std::string(status::kBadArchiveName) + ": " + url, false);
    const std::u16string display = DisplayName(ArchiveDisplayName(fileName));

    std::uint64_t size = 0;
    int shift = 0;
    SpeedMeter speed;  // the bytes of the last seconds, from the start of each transfer
    DownloadEvents events;
    events.onSize = [&](std::uint64_t announced) {
        size = announced;
        shift = ProgressBarShift(size);
        ui.SetProgressRange(ProgressBarValue(size, shift));
    };
    events.onStart = [&](std::uint64_t from) {
        speed.Start(std::chrono::steady_clock::now(), from);
    };
    events.onProgress = [&](std::uint64_t done) {
        speed.Add(std::chrono::steady_clock::now(), done);
        ui.SetProgressPos(ProgressBarValue(done, shift));
        ui.SetStatusText(ProgressLineAtSpeed(display, done, size, speed.BytesPerSecond()));
    };
    // The bar keeps its place while paused.
    events.onPaused = [&](std::uint64_t) { ui.SetStatusText(status::kPaused); };
    events.onResumed = [&] { ui.SetStatusText(status::kResuming); };
    // The bar keeps its place while a retry waits; only the line says so.
    events.onRetryWait = [&](double seconds, int nextTry, int maxTries, bool busy) {
        ui.SetStatusText(status::RetryWaitText(seconds, nextTry, maxTries, busy));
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
    std::error_code ignored;
    // Downloads and installs; a resumed archive that does not read back sound is fetched whole
    // once more before the step fails.
    for (int round = 0;; ++round) {
        try {
            request.file = EnsureDownloadFolder(ctx.gameDir) / PathFromUtf8(fileName);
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
                ui.SetProgressPos(0);
                g_bUpdating = false;
                return PatchOutcome::Cancelled;
            }
            const SignatureStatus verdict = signature.Check();
            if (verdict != SignatureStatus::Good) {
                std::filesystem::remove(request.file, ignored);
                RemoveDownloadFolderIfEmpty(ctx.gameDir);
                // The kept part may be what was changed: the archive is fetched whole once more.
                if (verdict == SignatureStatus::Mismatch && outcome.resumed && round == 0) continue;
                return fail(signature.RefusalText(verdict), false);
            }
            ui.SetStatusText(status::kDownloaded);
            ui.SetStatusText(status::kExtracting);
            try {
                if (const std::unique_ptr<StagedArchive> staged = streaming.Finish())
                    staged->Install(ctx.stop);
                else
                    ExtractArchive(request.file, ctx.gameDir, ctx.stop);
            } catch (const std::exception& e) {
                std::filesystem::remove(request.file, ignored);
                RemoveDownloadFolderIfEmpty(ctx.gameDir);
                if (outcome.resumed && round == 0) continue;
                return fail(std::string(status::kExtractFailed) + ": " + e.what(), false);
            }
        } catch (const NoSpaceError& e) {
            return fail(status::NoSpaceText(e.needed, e.available), false);
        } catch (const NetworkError& e) {
            return fail(e.what(), true);
        } catch (const FileError& e) {
            RemoveDownloadFolderIfEmpty(ctx.gameDir);
            return fail(std::string(status::kFileWriteFailed) + " " + e.what(), false);
        }
        break;
    }
    ui.SetStatusText(status::kExtracted);
    std::filesystem::remove(request.file, ignored);
    RemoveDownloadFolderIfEmpty(ctx.gameDir);
    ui.SetStatusText(status::kPatchDone);
    g_bUpdating = false;
    ui.SetProgressPos(0);
    return PatchOutcome::Installed;
}
