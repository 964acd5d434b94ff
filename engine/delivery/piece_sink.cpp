#include "delivery/piece_sink.h"

#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "base/errors.h"
#include "signature/content_hash.h"

namespace {
// Pieces decoded ahead of the hashing thread at most (memory: this many pieces).
constexpr std::size_t kQueuedPieces = 4;
// Piece buffers kept for the next files once a file is done (memory: this many pieces).
constexpr std::size_t kKeptBuffers = 8;

// Buffers of finished files, for the next ones: a buffer used before has its pages, so filling
// it costs no page faults and no zeroing by the kernel.
struct KeptBuffers {
    std::mutex mutex;
    std::uint32_t size = 0;  // the pieces' size the buffers have room for
    std::vector<std::unique_ptr<char[]>> buffers;
};
KeptBuffers& Kept() {
    static KeptBuffers kept;
    return kept;
}

// Decoders kept from file to file with their buffers (a decoder's window is large to set up),
// taken by one transfer at a time. Kept here rather than per thread: a per-thread object freed
// at the thread's end is not safe on every system's runtime (mingw's frees it twice).
struct KeptDecoders {
    std::mutex mutex;
    std::vector<std::unique_ptr<ZSTD_DCtx, PieceSink::DCtxDeleter>> decoders;
};
KeptDecoders& Decoders() {
    static KeptDecoders kept;
    return kept;
}
constexpr std::size_t kKeptDecoders = 16;
}  // namespace

void PieceSink::DCtxDeleter::operator()(ZSTD_DCtx* c) const {
    ZSTD_freeDCtx(c);
}

PieceSink::PieceSink(int fd, const ManifestEntry& entry, std::uint32_t pieceSize, std::size_t first,
                     bool threaded)
    : fd_(fd), entry_(entry), pieceSize_(pieceSize), next_(first), done_(first) {
    if (threaded) worker_ = std::thread([this] { Work(); });
}

PieceSink::~PieceSink() {
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            queue_.clear();
        }
        changed_.notify_all();
        worker_.join();
    }
    if (filling_.bytes) spare_.push_back(std::move(filling_.bytes));
    KeptBuffers& kept = Kept();
    std::lock_guard lock(kept.mutex);
    if (kept.size != pieceSize_) {
        kept.buffers.clear();
        kept.size = pieceSize_;
    }
    for (auto& buffer : spare_)
        if (kept.buffers.size() < kKeptBuffers) kept.buffers.push_back(std::move(buffer));
    if (decoder_) {
        KeptDecoders& decoders = Decoders();
        std::lock_guard decodersLock(decoders.mutex);
        if (decoders.decoders.size() < kKeptDecoders)
            decoders.decoders.push_back(std::move(decoder_));
    }
}

std::size_t PieceSink::Length(std::size_t index) const {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(pieceSize_, entry_.size - std::uint64_t{index} * pieceSize_));
}

PieceSink::Piece PieceSink::Buffer() {
    Piece piece;
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            piece.bytes = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // Reused buffers keep their pages: no page faults and no zeroing for every piece.
    if (!piece.bytes) {
        KeptBuffers& kept = Kept();
        std::lock_guard lock(kept.mutex);
        if (kept.size == pieceSize_ && !kept.buffers.empty()) {
            piece.bytes = std::move(kept.buffers.back());
            kept.buffers.pop_back();
        }
    }
    if (!piece.bytes) piece.bytes = std::make_unique_for_overwrite<char[]>(pieceSize_);
    return piece;
}

void PieceSink::Write(const char* data, std::size_t size) {
    if (failed_.load()) Rethrow();
    while (size > 0) {
        if (next_ >= entry_.pieces.size())
            throw PieceMismatch(entry_.path + ": longer than the manifest says", next_);
        if (!filling_.bytes) filling_ = Buffer();
        const std::size_t want = Length(next_);
        const std::size_t n = std::min(size, want - filling_.size);
        std::memcpy(filling_.bytes.get() + filling_.size, data, n);
        filling_.size += n;
        data += n;
        size -= n;
        if (filling_.size == want) Take(std::exchange(filling_, Piece{}));
    }
}

void PieceSink::WriteFrames(const char* data, std::size_t size) {
    if (failed_.load()) Rethrow();
    // zstd decodes into its own window and hands the bytes straight on into the piece's buffer
    // (decoding into the piece itself measured slower: the window stays in the cache).
    if (!decoder_) {
        KeptDecoders& kept = Decoders();
        std::lock_guard lock(kept.mutex);
        if (!kept.decoders.empty()) {
            decoder_ = std::move(kept.decoders.back());
            kept.decoders.pop_back();
        }
    }
    if (!decoder_) {
        decoder_.reset(ZSTD_createDCtx());
        if (!decoder_) throw std::bad_alloc();
    }
    ZSTD_DCtx* const context = decoder_.get();
    while (size > 0) {
        if (next_ >= entry_.pieces.size())
            throw PieceMismatch(entry_.path + ": longer than the manifest says", next_);
        const std::size_t index = next_;
        const auto unsound = [&] {
            return PieceMismatch(
                entry_.path + ": piece " + std::to_string(index) + " is no sound frame", index);
        };
        if (!filling_.bytes) {
            filling_ = Buffer();
            frameIn_ = 0;
            ZSTD_DCtx_reset(context, ZSTD_reset_session_only);
            // A piece's frame needs no window larger than twice the piece: a frame that asks
            // for more is refused, not given the memory (10: the least window zstd knows).
            ZSTD_DCtx_setParameter(
                context, ZSTD_d_windowLogMax,
                std::max(10, static_cast<int>(std::bit_width(pieceSize_ - 1)) + 1));
        }
        const std::uint64_t packed = entry_.pieces[index].packed;
        const std::size_t length = Length(index);
        // No more than the frame's bytes as the manifest gives them: a frame that would go on
        // past them, or ends before them, is refused.
        const std::size_t give = static_cast<std::size_t>(
            std::min<std::uint64_t>(size, packed > frameIn_ ? packed - frameIn_ : 0));
        if (give == 0) throw unsound();
        ZSTD_inBuffer in{data, give, 0};
        ZSTD_outBuffer out{filling_.bytes.get(), length, filling_.size};
        const std::size_t rc = ZSTD_decompressStream(context, &out, &in);
        if (ZSTD_isError(rc)) throw unsound();
        filling_.size = out.pos;
        frameIn_ += in.pos;
        data += in.pos;
        size -= in.pos;
        if (rc == 0) {  // the frame ended
            if (frameIn_ != packed || filling_.size != length) throw unsound();
            Take(std::exchange(filling_, Piece{}));
            frameIn_ = 0;
        } else if (in.pos < give) {
            throw unsound();  // the decoder took no more of what it was given
        }
    }
}

void PieceSink::Take(Piece piece) {
    const std::size_t index = next_++;
    if (!worker_.joinable()) {
        Check(piece, index);
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(piece.bytes));
        return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < kQueuedPieces || error_; });
    if (error_) {
        lock.unlock();
        Rethrow();
    }
    queue_.push_back(std::move(piece));
    changed_.notify_all();
}

void PieceSink::Check(Piece& piece, std::size_t index) {
    if (HashContent(std::string_view(piece.bytes.get(), piece.size)) != entry_.pieces[index].hash)
        throw PieceMismatch(entry_.path + ": piece " + std::to_string(index) + " does not hold",
                            index);
    const off_t at = static_cast<off_t>(std::uint64_t{index} * pieceSize_);
    std::size_t written = fd_ < 0 ? piece.size : 0;
    while (written < piece.size) {
        const ssize_t n = ::pwrite(fd_, piece.bytes.get() + written, piece.size - written,
                                   at + static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw FileError(entry_.path + ": " + std::strerror(n < 0 ? errno : ENOSPC));
        written += static_cast<std::size_t>(n);
    }
    done_.store(index + 1);
}

void PieceSink::Work() {
    for (;;) {
        Piece piece;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
            if (queue_.empty()) return;
            piece = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        try {
            Check(piece, done_.load());
        } catch (...) {
            std::lock_guard lock(mutex_);
            error_ = std::current_exception();
            failed_.store(true);
            queue_.clear();
            changed_.notify_all();
            return;
        }
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(piece.bytes));
    }
}

void PieceSink::Rethrow() {
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        error = error_;
    }
    if (error) std::rethrow_exception(error);
}

void PieceSink::Finish() {
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        worker_.join();
        Rethrow();
    }
    if (done_.load() < entry_.pieces.size() || filling_.size != 0 || frameIn_ != 0)
        throw PieceMismatch(entry_.path + ": shorter than the manifest says", done_.load());
}
