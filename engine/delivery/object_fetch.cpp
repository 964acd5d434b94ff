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

// A delta begun this many times gives way to the object.
constexpr int kMaxDeltaStarts = 2;

// One transfer's end as the fetch sees it.
struct TryEnd {
    std::exception_ptr error;             // from the decoder or the sink
    std::optional<std::size_t> badPiece;  // the first piece that did not hold
    bool cannotContinue = false;          // a ranged request answered from another byte or not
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

// How one server's transfers of the file ended.
enum class ServerEnd { Done, Stopped, NotFound, Failed };

class Fetcher {
public:
    Fetcher(int fd, const ObjectFetch& fetch, const SiteAccess& site)
        : fd_(fd),
          fetch_(fetch),
          e_(*fetch.entry),
          site_(site),
          delta_(fetch.reference != nullptr),
          from_(delta_ ? 0 : fetch.firstPiece) {}

    bool Run() {
        bool notFound = true;  // every server so far answered that it has no such file
        for (std::size_t server = 0; server < site_.bases.size();) {
            switch (FromServer(site_.bases[server])) {
                case ServerEnd::Done:
                    return true;
                case ServerEnd::Stopped:
                    return false;
                case ServerEnd::NotFound:
                    break;
                case ServerEnd::Failed:
                    notFound = false;
                    break;
            }
            if (++server == site_.bases.size() && delta_ && notFound) {
                GiveWay();  // no server has the delta
                server = 0;
            }
        }
        throw NetworkError(lastError_);
    }

private:
    // The transfers of the file from one server, each going on from where the last ended.
    ServerEnd FromServer(const std::string& base) {
        int failures = 0;
        for (;;) {
            if (fetch_.flags.Raised()) return ServerEnd::Stopped;
            if (!delta_ && from_ == e_.pieces.size()) {
                // Every piece is in the file and checked: nothing to ask for.
                CutTo(fd_, e_.size, e_.path);
                return ServerEnd::Done;
            }
            const std::string url =
                SiteFileUrl(base, delta_ ? fetch_.deltaPath : fetch_.objectPath);
            const Outcome outcome = delta_ ? DeltaTransfer(url) : ObjectTransfer(url);
            if (outcome == Outcome::Done) return ServerEnd::Done;
            if (outcome == Outcome::Stopped) return ServerEnd::Stopped;
            if (outcome == Outcome::Again) continue;
            // A failed transfer: what was checked stays, the rest comes by range. A transfer
            // that got further than any before begins the count of tries again.
            if (Reached() > reached_) {
                reached_ = Reached();
                failures = 0;
            }
            const long status = result_.head.status;
            bool transient = false, busy = false;
            if (result_.headSeen && status >= 300) {
                lastError_ = url + ": the requested URL returned error: " + std::to_string(status);
                if (status == 404 || status == 410) return ServerEnd::NotFound;
                transient = IsTransientStatus(status);
                busy = true;
            } else {
                lastError_ = result_.errorText.empty() ? "HTTP request failed" : result_.errorText;
                transient = result_.end == TransferEnd::Stalled ||
                            (result_.end == TransferEnd::Failed &&
                             (IsTransientCurlError(result_.code) || result_.code == CURLE_OK)) ||
                            result_.end == TransferEnd::Done;  // cut short
            }
            if (!transient || ++failures >= site_.retry.maxTries) return ServerEnd::Failed;
            if (!WaitBeforeRetry(failures + 1, busy)) return ServerEnd::Stopped;
        }
    }

    enum class Outcome {
        Done,     // the file is whole and checked
        Stopped,  // a flag was raised
        Again,    // try again at once (paused and resumed, bytes to fetch again)
        Failed,   // the transfer failed: result_ says how
    };

    // The object's frames from piece from_ on, into their pieces of the file.
    Outcome ObjectTransfer(const std::string& url) {
        if (!ranges_) from_ = 0;
        CutTo(fd_, std::min<std::uint64_t>(std::uint64_t{from_} * fetch_.pieceSize, e_.size),
              e_.path);
        PieceSink sink(fd_, e_, fetch_.pieceSize, from_,
                       e_.pieces.size() - from_ > kThreadedPieces);
        const std::uint64_t offset = e_.PieceOffset(from_);
        if (fetch_.onRemaining) fetch_.onRemaining(e_.ObjectSize() - offset);
        TryEnd end = Transfer(url, offset, sink,
                              [&](const char* d, std::size_t n) { sink.WriteFrames(d, n); });
        if (end.error) std::rethrow_exception(end.error);
        if (result_.end == TransferEnd::Cancelled) return Outcome::Stopped;
        if (result_.end == TransferEnd::Done && !end.badPiece && !end.cannotContinue &&
            IsBody(result_.head.status)) {
            try {
                sink.Finish();
                return Outcome::Done;
            } catch (const PieceMismatch& m) {
                end.badPiece = m.piece;
            }
        }
        if (end.cannotContinue) {
            // What the file holds cannot be gone on from: dropped, the object comes whole.
            ranges_ = false;
            return Outcome::Again;
        }
        if (end.badPiece) {
            if (*end.badPiece >= e_.pieces.size()) {
                // More bytes than the object: its pieces are kept (they hold), the answer is
                // refused.
                Settle(sink);
                throw ExtractError(DataMismatch(e_.path));
            }
            // The server's bytes do not hold: the bad piece is fetched once more from its start.
            if (++mismatches_ > kMaxMismatches) throw ExtractError(DataMismatch(e_.path));
            from_ = *end.badPiece;
            return Outcome::Again;
        }
        Settle(sink);
        from_ = sink.piecesDone();
        if (result_.end == TransferEnd::Paused) return AfterPause();
        return Outcome::Failed;
    }

    // The delta from its next byte on, into its decoder (kept from the transfer before).
    Outcome DeltaTransfer(const std::string& url) {
        if (decoder_ && decoder_->AtFrameEnd()) {
            // Every byte came before the transfer ended (cut or paused): the file is whole.
            try {
                deltaSink_->Finish();
                return Outcome::Done;
            } catch (const PieceMismatch&) {
                BeginDeltaAgain();
                return Outcome::Again;
            }
        }
        if (decoder_ && !ranges_ && deltaAt_ > 0 && !BeginDeltaAgain()) return Outcome::Again;
        if (!decoder_) {
            ++deltaStarts_;
            deltaAt_ = 0;
            deltaSink_.emplace(-1, e_, fetch_.pieceSize, 0, e_.pieces.size() > kThreadedPieces);
            decoder_.emplace(
                fd_, e_.size, *fetch_.reference,
                [this](const char* d, std::size_t n) { deltaSink_->Write(d, n); }, e_.path);
        }
        if (fetch_.onRemaining)
            fetch_.onRemaining(fetch_.deltaBytes > deltaAt_ ? fetch_.deltaBytes - deltaAt_ : 0);
        TryEnd end = Transfer(url, deltaAt_, *deltaSink_, [&](const char* d, std::size_t n) {
            decoder_->Feed(d, n);
            deltaAt_ += n;
        });
        if (end.error) std::rethrow_exception(end.error);
        if (result_.end == TransferEnd::Cancelled) return Outcome::Stopped;
        if (result_.end == TransferEnd::Done && !end.badPiece && !end.cannotContinue &&
            IsBody(result_.head.status)) {
            try {
                if (!decoder_->AtFrameEnd())
                    throw PieceMismatch(DataMismatch(e_.path), deltaSink_->piecesDone());
                deltaSink_->Finish();
                return Outcome::Done;
            } catch (const PieceMismatch&) {
                end.badPiece = 0;  // the delta does not hold
            }
        }
        if (end.cannotContinue || end.badPiece) {
            if (end.cannotContinue) ranges_ = false;
            BeginDeltaAgain();
            return Outcome::Again;
        }
        if (result_.end == TransferEnd::Paused) return AfterPause();
        return Outcome::Failed;
    }

    // The delta must begin again from its first byte: a first time it does; after that it gives
    // way to the object. False when it gave way.
    bool BeginDeltaAgain() {
        if (deltaStarts_ >= kMaxDeltaStarts) {
            GiveWay();
            return false;
        }
        decoder_.reset();
        deltaSink_.reset();
        deltaAt_ = 0;
        return true;
    }

    // The object's pieces from the first the delta did not check.
    void GiveWay() {
        if (deltaSink_) {
            Settle(*deltaSink_);
            from_ = deltaSink_->piecesDone();
        }
        decoder_.reset();
        deltaSink_.reset();
        delta_ = false;
        reached_ = 0;
    }

    // One transfer from byte `offset` of `url`, its body handed to `feed`.
    template <typename Feed>
    TryEnd Transfer(const std::string& url, std::uint64_t offset, PieceSink& sink, Feed feed) {
        TryEnd end;
        TransferSetup setup;
        setup.url = url;
        setup.userAgent = site_.userAgent;
        setup.flags = fetch_.flags;
        setup.stallSeconds = site_.retry.stallSeconds;
        setup.cache = http::CachePolicy::Allow;  // named by its hash: any cache may answer
        if (offset > 0) setup.rangeFrom = offset;
        TransferCallbacks callbacks;
        callbacks.onHead = [&](const ResponseHead& head) {
            if (offset == 0) return IsBody(head.status);
            std::uint64_t first = 0, last = 0;
            std::optional<std::uint64_t> total;
            if (head.status == 206 && ParseContentRange(head.contentRange, first, last, total) &&
                first == offset)
                return true;
            if (IsBody(head.status) || head.status == 416) end.cannotContinue = true;
            return false;
        };
        callbacks.onBody = [&](const char* data, std::size_t size) {
            if (fetch_.onBytes) fetch_.onBytes(size);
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
        callbacks.onTick = fetch_.onTick;
        result_ = RunTransfer(setup, callbacks);
        return end;
    }

    // The player's pause: what was checked stays, the rest comes once resumed.
    Outcome AfterPause() {
        if (fetch_.onPaused) fetch_.onPaused();
        return WaitWhilePaused(fetch_.flags) ? Outcome::Again : Outcome::Stopped;
    }

    bool WaitBeforeRetry(int nextTry, bool busy) {
        const double wait = BackoffSeconds(nextTry);
        if (fetch_.onRetryWait) fetch_.onRetryWait(wait, nextTry, site_.retry.maxTries, busy);
        // In slices, each with a tick: the caller sees its own flags there.
        for (double left = wait * site_.retry.timeScale; left > 0; left -= 0.1) {
            if (fetch_.onTick) fetch_.onTick();
            if (!WaitUnlessStopped(std::min(left, 0.1), fetch_.flags)) return false;
        }
        return true;
    }

    // The pieces under way checked and written; one that does not hold ends the count there.
    static void Settle(PieceSink& sink) {
        try {
            sink.Finish();
        } catch (const PieceMismatch&) {
        }
    }

    static bool IsBody(long status) { return status == 200 || status == 206; }

    // How far the file has come: the object's bytes before its first missing piece, or the
    // delta's bytes decoded.
    std::uint64_t Reached() const { return delta_ ? deltaAt_ : e_.PieceOffset(from_); }

    const int fd_;
    const ObjectFetch& fetch_;
    const ManifestEntry& e_;
    const SiteAccess& site_;
    bool delta_;          // the delta is being fetched (until it gives way)
    std::size_t from_;    // the object's first piece not yet in the file
    bool ranges_ = true;  // false once an answer could not go on from a byte: whole from then on
    int mismatches_ = 0;
    std::uint64_t reached_ = 0;  // the furthest a transfer of this source got
    std::optional<PieceSink> deltaSink_;
    std::optional<MappedDeltaDecoder> decoder_;
    std::uint64_t deltaAt_ = 0;  // the delta's bytes decoded
    int deltaStarts_ = 0;
    TransferResult result_;
    std::string lastError_ = "no update server";
};

}  // namespace

std::string DataMismatch(const std::string& path) {
    return path + ": dữ liệu tải về không khớp với danh mục";
}

bool FetchObject(int fd, const ObjectFetch& fetch, const SiteAccess& site) {
    return Fetcher(fd, fetch, site).Run();
}
