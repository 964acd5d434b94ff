#include "delivery/piece_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "signature/content_hash.h"

namespace {
// Pieces decoded ahead of the hashing thread at most (memory: this many pieces).
constexpr std::size_t kQueuedPieces = 4;
}  // namespace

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
}

std::size_t PieceSink::Length(std::size_t index) const {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(pieceSize_, entry_.size - std::uint64_t{index} * pieceSize_));
}

void PieceSink::Write(const char* data, std::size_t size) {
    if (failed_.load()) Rethrow();
    while (size > 0) {
        if (next_ >= entry_.pieces.size())
            throw PieceMismatch(entry_.path + ": longer than the manifest says", next_);
        const std::size_t want = Length(next_);
        if (filling_.capacity() < want) filling_.reserve(want);
        const std::size_t n = std::min(size, want - filling_.size());
        filling_.append(data, n);
        data += n;
        size -= n;
        if (filling_.size() == want) {
            std::string piece;
            piece.swap(filling_);
            Take(std::move(piece));
        }
    }
}

void PieceSink::Take(std::string piece) {
    const std::size_t index = next_++;
    if (!worker_.joinable()) {
        Check(piece, index);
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

void PieceSink::Check(const std::string& piece, std::size_t index) {
    if (HashContent(piece) != entry_.pieces[index].hash)
        throw PieceMismatch(entry_.path + ": piece " + std::to_string(index) + " does not hold",
                            index);
    const off_t at = static_cast<off_t>(std::uint64_t{index} * pieceSize_);
    std::size_t written = fd_ < 0 ? piece.size() : 0;
    while (written < piece.size()) {
        const ssize_t n = ::pwrite(fd_, piece.data() + written, piece.size() - written,
                                   at + static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw FileError(entry_.path + ": " + std::strerror(n < 0 ? errno : ENOSPC));
        written += static_cast<std::size_t>(n);
    }
    done_.store(index + 1);
}

void PieceSink::Work() {
    for (;;) {
        std::string piece;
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
    if (done_.load() < entry_.pieces.size() || !filling_.empty())
        throw PieceMismatch(entry_.path + ": shorter than the manifest says", done_.load());
}
