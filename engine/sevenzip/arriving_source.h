// The archive while it downloads, as a byte source for our 7z reader: a read waits until the
// download has written the bytes it needs (the source sees them pass as a ByteObserver, after
// they are in the file), then reads them from the file. The archive's headers lie at its start
// and end; handed over first (from ranged requests), they let the reader plan its work before
// the bulk arrives, and the folders then decode in order behind the download.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "download/byte_observer.h"
#include "sevenzip/byte_source.h"

namespace sevenzip {

class ArrivingSource : public ByteSource, public ByteObserver {
public:
    // `file` is where the download writes the archive; `size` its full size. `stop` ends a
    // waiting read with ExtractStopped.
    ArrivingSource(std::filesystem::path file, std::uint64_t size, const std::atomic<bool>* stop);
    ~ArrivingSource() override;
    ArrivingSource(const ArrivingSource&) = delete;
    ArrivingSource& operator=(const ArrivingSource&) = delete;

    // Bytes of the archive at `offset` fetched apart from the download (a ranged request):
    // reads that lie wholly inside them are answered at once.
    void AddRange(std::uint64_t offset, std::vector<std::uint8_t> bytes);
    // The download is over; when `complete` is false it failed, and reads still waiting for
    // bytes throw ExtractError.
    void End(bool complete);

    // ByteObserver: the download started over (what was read may differ now: every later read
    // throws, and the caller extracts the finished file instead), or wrote its next bytes.
    void Restart() override;
    void Bytes(const void* data, std::size_t size) override;

    std::uint64_t Size() const override { return size_; }
    void ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override;

private:
    const std::filesystem::path file_;
    const std::uint64_t size_;
    const std::atomic<bool>* stop_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::uint64_t written_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool restarted_ = false;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> ranges_;
    mutable int fd_ = -1;  // opened at the first read from the file
};

}  // namespace sevenzip
