// Hashes a download's bytes on a thread of its own, so that the download thread only copies
// them: the hash costs the download no time while a core is free.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "download/byte_observer.h"
#include "signature/content_hash.h"

class ThreadedHasher : public ByteObserver {
public:
    ThreadedHasher();
    ~ThreadedHasher() override;
    ThreadedHasher(const ThreadedHasher&) = delete;
    ThreadedHasher& operator=(const ThreadedHasher&) = delete;

    void Restart() override;
    void Bytes(const void* data, std::size_t size) override;

    // Waits until every byte passed so far is hashed and answers the hash; call once, at the end.
    ContentHash Finish();

private:
    struct Piece {
        std::vector<unsigned char> bytes;
        std::size_t used = 0;
        bool restart = false;  // a marker: the content starts over here
    };
    static constexpr std::size_t kPieceSize = 1 << 20;
    static constexpr std::size_t kMaxQueued = 16;  // pieces waiting: at most 16 MiB

    void Enqueue(Piece piece);  // waits while the queue is full
    void Run();
    void End();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> queue_;
    std::vector<std::vector<unsigned char>> spare_;
    bool ended_ = false;
    Piece current_;  // filled by the download thread, queued when full
    ContentHasher hasher_;
    ContentHash result_{};
    std::thread thread_;
};
