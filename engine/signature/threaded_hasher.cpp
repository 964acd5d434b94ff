/*
 * Passes bytes from the calling thread to a hashing thread through a bounded queue of pieces. The
 * caller alone fills current_, while queue_, spare_ and ended_ are shared under mutex_, and used
 * buffers come back through spare_. Finish queues the last partial piece and joins the thread,
 * after which result_ can be read without a lock.
 */
#include "signature/threaded_hasher.h"

#include <cstring>

// thread_ is declared last, so every member Run uses is built before it starts.
ThreadedHasher::ThreadedHasher() : thread_([this] { Run(); }) {}

ThreadedHasher::~ThreadedHasher() {
    End();
}

void ThreadedHasher::Restart() {
    // Drops bytes not yet queued; pieces already queued are still hashed, until the marker behind
    // them resets the hasher.
    current_.used = 0;
    Piece marker;
    marker.restart = true;
    Enqueue(std::move(marker));
}

void ThreadedHasher::Bytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        if (current_.bytes.empty()) {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                current_.bytes = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (current_.bytes.empty()) current_.bytes.resize(kPieceSize);
        const std::size_t n = std::min(size, current_.bytes.size() - current_.used);
        std::memcpy(current_.bytes.data() + current_.used, bytes, n);
        current_.used += n;
        bytes += n;
        size -= n;
        if (current_.used == current_.bytes.size()) {
            Enqueue(std::move(current_));
            // Moving a Piece only copies `used`, so without this reset the old count would stay
            // beside an emptied buffer.
            current_ = Piece();
        }
    }
}

ContentHash ThreadedHasher::Finish() {
    if (current_.used > 0) {
        Enqueue(std::move(current_));
        current_ = Piece();
    }
    End();
    return result_;
}

void ThreadedHasher::Enqueue(Piece piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kMaxQueued; });
    queue_.push_back(std::move(piece));
    changed_.notify_all();
}

void ThreadedHasher::End() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
    // The destructor calls End again after Finish; the test makes that second call harmless.
    if (thread_.joinable()) thread_.join();
}

void ThreadedHasher::Run() {
    for (;;) {
        Piece piece;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || ended_; });
            // The end counts only once the queue is empty, so pieces queued before End are still
            // hashed.
            if (queue_.empty()) break;  // ended, and everything is hashed
            piece = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();  // room in the queue
        if (piece.restart) {
            hasher_.Restart();
            continue;
        }
        hasher_.Update(piece.bytes.data(), piece.used);
        piece.used = 0;
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(piece.bytes));
    }
    result_ = hasher_.Final();
}
