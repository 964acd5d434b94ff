/*
 * Holds each read back until the download's byte count has passed the end of the wanted span, then
 * serves it from the file on disk. The downloading side raises the count and sets the end and
 * restart flags under one mutex, and wakes the waiting readers after releasing it. Spans handed
 * over beforehand are searched first and copied without any wait.
 */
#include "sevenzip/arriving_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/errors.h"
#include "base/utf8_path.h"

namespace sevenzip {

ArrivingSource::ArrivingSource(std::filesystem::path file, std::uint64_t size,
                               const std::atomic<bool>* stop)
    : file_(std::move(file)), size_(size), stop_(stop) {}

ArrivingSource::~ArrivingSource() {
    if (fd_ >= 0) ::close(fd_);
}

void ArrivingSource::AddRange(std::uint64_t offset, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    ranges_.emplace_back(offset, std::move(bytes));
}

void ArrivingSource::End(bool complete) {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        failed_ = !complete;
    }
    arrived_.notify_all();
}

void ArrivingSource::Restart() {
    {
        std::lock_guard lock(mutex_);
        restarted_ = true;
    }
    arrived_.notify_all();
}

void ArrivingSource::Bytes(const void*, std::size_t size) {
    {
        std::lock_guard lock(mutex_);
        written_ += size;
    }
    arrived_.notify_all();
}

void ArrivingSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    // Subtracting instead of adding keeps a huge offset from wrapping round, so the sum below
    // cannot overflow.
    if (offset > size_ || size > size_ - offset) throw ExtractError("the archive is truncated");
    const std::uint64_t end = offset + size;
    {
        std::unique_lock lock(mutex_);
        for (const auto& [at, bytes] : ranges_) {
            // One range must hold the whole read; neighbours are not joined. A range of 50 bytes
            // at 100 answers 30 bytes at 120 from its index 20, but 31 bytes there wait for the
            // file.
            if (offset >= at && end <= at + bytes.size()) {
                if (size) std::memcpy(buffer, bytes.data() + (offset - at), size);
                return;
            }
        }
        for (;;) {
            if (restarted_) throw ExtractError("the download started over");
            // Tested before the end flags, so bytes that did arrive stay readable after a failed
            // download.
            if (written_ >= end) break;
            if (ended_ || failed_) throw ExtractError("the archive is truncated");
            if (stop_ && stop_->load()) throw ExtractStopped();
            // Setting the stop flag need not signal the condition, hence the timeout to look at it
            // again.
            arrived_.wait_for(lock, std::chrono::milliseconds(20));
        }
        // Opened under the mutex, so that concurrent readers share one descriptor.
        if (fd_ < 0) {
            fd_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0)
                throw ExtractError(Utf8FromPath(file_.filename()) + ": " + std::strerror(errno));
        }
    }
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(fd_, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            throw ExtractError(Utf8FromPath(file_.filename()) + ": " + std::strerror(errno));
        if (got == 0) throw ExtractError("the archive is truncated");
        out += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
}

}  // namespace sevenzip
