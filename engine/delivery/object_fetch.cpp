#include "delivery/object_fetch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>

#include "base/errors.h"
#include "delivery/mapped_delta.h"
#include "delivery/piece_sink.h"
#include "delivery/site_paths.h"
#include "download/http_transfer.h"

namespace {

// A file of more pieces than this has them hashed and written on a thread of their own.
constexpr std::size_t kThreadedPieces = 8;
// Pieces that may fail their hash in one file before it is given up.
constexpr int kMaxMismatches = 1;

// One transfer's end as the fetch sees it.
struct TryEnd {
    std::exception_ptr error;             // from the decoder or the sink
    std::optional<std::size_t> badPiece;  // the first piece that did not hold
    bool rangeIgnored = false;            // a 200 to a ranged request
};

// Cuts the file to its first `size` bytes. A file no longer than that is left alone: on ext4 a
// file cut to nothing and written again is forced to the disk at its close, and the next flush
// anywhere (the version file's) would wait for all of it.
void CutTo(int fd, std::uint64_t size, const std::string& name) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw FileError(name + ": " + std::strerror(errno));
    if (static_cast<std::uint64_t>(st.st_size) <= size) return;
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        throw FileError(name + ": " + std::strerror(errno));
}

}  // namespace

std::string DataMismatch(const std::string& path) {
    return path + ": dữ liệu tải về không khớp với danh mục";
}

bool FetchObject(int fd, const ObjectFetch& fetch, const SiteAccess& site) {
    const ManifestEntry& e = *fetch.entry;
    const bool delta = fetch.reference != nullptr;
    std::size_t from = delta ? 0 : fetch.firstPiece;
    bool ranges = true;
    int mismatches = 0;
    std::string lastError = "no update server";
    for (std::size_t server = 0; server < site.bases.size(); ++server) {
        const std::string url = SiteFileUrl(site.bases[server], fetch.sitePath);
        int failures = 0;
        for (;;) {
            if (fetch.flags.Raised()) return false;
            if (delta || !ranges) from = 0;
            CutTo(fd, std::uint64_t{from} * fetch.pieceSize, e.path);
            // A delta decodes straight into the file: its sink only checks. An object's frames
            // go to the sink, decoded into their pieces as they come.
            PieceSink sink(delta ? -1 : fd, e, fetch.pieceSize, from,
                           e.pieces.size() - from > kThreadedPieces);
            const auto decoded = [&](const char* d, std::size_t n) { sink.Write(d, n); };
            std::optional<MappedDeltaDecoder> deltaDecoder;
            if (delta) deltaDecoder.emplace(fd, e.size, *fetch.reference, decoded, e.path);
            const auto feed = [&](const char* d, std::size_t n) {
                if (delta)
                    deltaDecoder->Feed(d, n);
                else
                    sink.WriteFrames(d, n);
            };
            const auto atEnd = [&] { return !delta || deltaDecoder->AtFrameEnd(); };
            TryEnd end;
            TransferSetup setup;
            setup.url = url;
            setup.userAgent = site.userAgent;
            setup.flags = fetch.flags;
            setup.stallSeconds = site.retry.stallSeconds;
            setup.cache = http::CachePolicy::Allow;  // named by its hash: any cache may answer
            const std::uint64_t offset = from > 0 ? e.PieceOffset(from) : 0;
            if (offset > 0) setup.rangeFrom = offset;
            TransferCallbacks callbacks;
            callbacks.onHead = [&](const ResponseHead& head) {
                if (offset > 0 && head.status == 200) {
                    end.rangeIgnored = true;
                    return false;
                }
                return head.status == 200 || head.status == 206;
            };
            callbacks.onBody = [&](const char* data, std::size_t size) {
                if (fetch.onBytes) fetch.onBytes(size);
                try {
                    feed(data, size);
                    return true;
                } catch (const PieceMismatch& m) {
                    end.badPiece = m.piece;
                } catch (const ExtractError&) {
                    end.badPiece = sink.piecesDone();  // bytes that are no sound frames
                } catch (...) {
                    end.error = std::current_exception();
                }
                return false;
            };
            callbacks.onTick = fetch.onTick;
            const TransferResult result = RunTransfer(setup, callbacks);
            if (end.error) std::rethrow_exception(end.error);
            if (result.end == TransferEnd::Cancelled) return false;
            if (result.end == TransferEnd::Paused) {
                // The player's pause: what was checked stays, the rest comes by range once resumed.
                if (fetch.onPaused) fetch.onPaused();
                if (!WaitWhilePaused(fetch.flags)) return false;
                if (!delta) from = sink.piecesDone();
                continue;
            }
            if (end.rangeIgnored) {
                ranges = false;
                continue;
            }
            const long status = result.head.status;
            if (result.end == TransferEnd::Done && (status == 200 || status == 206)) {
                try {
                    if (!atEnd()) throw PieceMismatch(DataMismatch(e.path), sink.piecesDone());
                    sink.Finish();
                    return true;
                } catch (const PieceMismatch& m) {
                    end.badPiece = m.piece;
                }
            }
            if (end.badPiece) {
                // The server's bytes do not hold: a delta is refused, an object's bad piece is
                // fetched once more from where it starts.
                if (delta || ++mismatches > kMaxMismatches)
                    throw ExtractError(DataMismatch(e.path));
                from = *end.badPiece;
                continue;
            }
            // A failed transfer: what was checked stays, the rest comes by range.
            if (!delta) from = sink.piecesDone();
            bool transient = false, busy = false;
            if (result.headSeen && status >= 300) {
                lastError = url + ": the requested URL returned error: " + std::to_string(status);
                if (status == 404 || status == 410) break;  // the next server may have it
                transient = IsTransientStatus(status);
                busy = true;
            } else {
                lastError = result.errorText.empty() ? "HTTP request failed" : result.errorText;
                transient = result.end == TransferEnd::Stalled ||
                            (result.end == TransferEnd::Failed &&
                             (IsTransientCurlError(result.code) || result.code == CURLE_OK)) ||
                            result.end == TransferEnd::Done;  // cut short
            }
            if (!transient || ++failures >= site.retry.maxTries) break;
            const double wait = BackoffSeconds(failures + 1);
            if (fetch.onRetryWait) fetch.onRetryWait(wait, failures + 1, site.retry.maxTries, busy);
            // In slices, each with a tick: the caller sees its own flags there.
            for (double left = wait * site.retry.timeScale; left > 0; left -= 0.1) {
                if (fetch.onTick) fetch.onTick();
                if (!WaitUnlessStopped(std::min(left, 0.1), fetch.flags)) return false;
            }
        }
    }
    throw NetworkError(lastError);
}
