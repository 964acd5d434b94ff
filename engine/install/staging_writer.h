// Writes archive entries to disk on a thread of its own, so that decompressing the next block
// and writing the last one overlap. Calls are queued in order; the first failure is kept and
// reported by Close() (and makes later calls no-ops: what was queued behind it is dropped).
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class StagingWriter {
public:
    // `flags` are archive_write_disk options.
    explicit StagingWriter(int flags);
    // Stops the thread; what was queued and not written is dropped.
    ~StagingWriter();
    StagingWriter(const StagingWriter&) = delete;
    StagingWriter& operator=(const StagingWriter&) = delete;

    // Starts an entry (the entry is copied); `name` is what error messages call it.
    void Header(archive_entry* entry, const std::string& name);
    // A block of the current entry's data (copied).
    void Data(const void* block, std::size_t size, la_int64_t offset);
    // Ends the current entry.
    void Finish();
    // Waits until everything queued is written and the disk writer is closed; throws
    // ExtractError with the first failure.
    void Close();
    // True once a write has failed: the caller may stop feeding.
    bool Failed();

private:
    enum class Kind { Header, Data, Finish, Close };
    struct Item {
        Item() = default;
        explicit Item(Kind k) : kind(k) {}
        Kind kind = Kind::Finish;
        archive_entry* entry = nullptr;
        std::vector<char> bytes;
        la_int64_t offset = 0;
        std::string name;
    };

    void Push(Item item);
    void Run();
    void Fail(const std::string& text);
    std::vector<char> TakeBuffer(std::size_t size);

    archive* disk_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    std::vector<std::vector<char>> spare_;  // written blocks, kept for reuse
    std::string error_;
    std::string current_;  // the entry being written
    bool failed_ = false;
    bool closed_ = false;
    bool quit_ = false;
    std::thread thread_;
};
