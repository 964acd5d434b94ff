/*
 * Moves disk writing off the calling thread: Header, Data, Finish and Close become items in a
 * bounded queue, and Run takes them off in order and drives the libarchive disk writer. One mutex
 * guards the queue, the spare buffers and the flags. One condition variable carries the wake-ups
 * for the producer, the worker and a waiting Close, which is why notify_all is used throughout.
 */
#include "install/staging_writer.h"

#include <cstring>

#include "base/utf8_thread_locale.h"
#include "install/archive_extract.h"

namespace {
constexpr std::size_t kQueueLimit = 16;  // blocks in flight: a few MiB at most

std::string DiskText(archive* a) {
    const char* text = archive_error_string(a);
    return text && *text ? text : "cannot be written";
}
}  // namespace

StagingWriter::StagingWriter(int flags) : disk_(archive_write_disk_new()) {
    // No user or group lookup: owners are never restored, and the lookup's caches are what a
    // disk writer in its fatal state would leak.
    archive_write_disk_set_options(disk_, flags);
    // Started last, once the options are set: from here until the join in the destructor, disk_ is
    // used by the new thread alone.
    thread_ = std::thread([this] { Run(); });
}

StagingWriter::~StagingWriter() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    // The worker leaves without draining the queue, so the entries still in it are freed after the
    // join, when no lock is needed.
    thread_.join();
    for (auto& item : queue_)
        if (item.entry) archive_entry_free(item.entry);
    archive_write_free(disk_);
}

std::vector<char> StagingWriter::TakeBuffer(std::size_t size) {
    std::lock_guard lock(mutex_);
    std::vector<char> buffer;
    if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
    }
    buffer.resize(size);
    return buffer;
}

void StagingWriter::Push(Item item) {
    std::unique_lock lock(mutex_);
    // With 16 items queued, the next call blocks until Run takes one, which holds the caller to
    // the disk's pace. A failure also ends the wait; the item is then dropped, and its entry must
    // be freed here because the queue never took it over.
    changed_.wait(lock, [this] { return queue_.size() < kQueueLimit || failed_ || quit_; });
    if (failed_ || quit_) {
        if (item.entry) archive_entry_free(item.entry);
        return;
    }
    queue_.push_back(std::move(item));
    changed_.notify_all();
}

void StagingWriter::Header(archive_entry* entry, const std::string& name) {
    Item item(Kind::Header);
    item.entry = archive_entry_clone(entry);
    item.name = name;
    Push(std::move(item));
}

void StagingWriter::Data(const void* block, std::size_t size, la_int64_t offset) {
    Item item(Kind::Data);
    item.bytes = TakeBuffer(size);
    std::memcpy(item.bytes.data(), block, size);
    item.offset = offset;
    Push(std::move(item));
}

void StagingWriter::Finish() {
    Push(Item(Kind::Finish));
}

bool StagingWriter::Failed() {
    std::lock_guard lock(mutex_);
    return failed_;
}

void StagingWriter::Close() {
    Push(Item(Kind::Close));
    std::unique_lock lock(mutex_);
    // After an earlier failure Push has dropped the Close item and closed_ stays false, so failed_
    // has to end this wait too.
    changed_.wait(lock, [this] { return closed_ || failed_; });
    if (failed_) throw ExtractError(error_);
}

// Must be called without the mutex held, since it locks it itself and a std::mutex cannot be
// locked twice by one thread.
void StagingWriter::Fail(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (!failed_) error_ = text;
    failed_ = true;
    changed_.notify_all();
}

void StagingWriter::Run() {
    Utf8ThreadLocale utf8;
    for (;;) {
        Item item;
        bool failed;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || quit_; });
            if (quit_) return;
            item = std::move(queue_.front());
            queue_.pop_front();
            // Copied under the lock and still current for the whole item, because only this thread
            // calls Fail.
            failed = failed_;
            changed_.notify_all();
        }
        // After a failure nothing more reaches the disk writer: data for an entry whose header
        // failed would put it in its fatal state, in which it never frees what it holds.
        if (failed) {
            if (item.entry) archive_entry_free(item.entry);
            continue;
        }
        bool ok = true;
        switch (item.kind) {
            case Kind::Header:
                current_ = item.name;
                // Anything but ARCHIVE_OK counts as a failure, libarchive's warnings included.
                ok = archive_write_header(disk_, item.entry) == ARCHIVE_OK;
                archive_entry_free(item.entry);
                break;
            case Kind::Data:
                ok = archive_write_data_block(disk_, item.bytes.data(), item.bytes.size(),
                                              item.offset) == ARCHIVE_OK;
                {
                    std::lock_guard lock(mutex_);
                    // The returned buffer keeps its capacity, so TakeBuffer allocates again only
                    // for a larger block.
                    if (spare_.size() < kQueueLimit) spare_.push_back(std::move(item.bytes));
                }
                break;
            case Kind::Finish:
                ok = archive_write_finish_entry(disk_) == ARCHIVE_OK;
                break;
            case Kind::Close:
                if (archive_write_close(disk_) != ARCHIVE_OK) {
                    Fail(DiskText(disk_));
                } else {
                    std::lock_guard lock(mutex_);
                    closed_ = true;
                    changed_.notify_all();
                }
                continue;
        }
        if (!ok) Fail(current_ + ": " + DiskText(disk_));
    }
}
