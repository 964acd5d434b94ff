/*
 * Decodes an archive on a second thread while the download still writes it. Begin() starts that
 * thread once the size is known, Bytes() reports how far the file has grown, and Finish() joins
 * the thread and answers the staged archive or nullptr. abort_ carries a stop from either side to
 * the decoder. The calls other than Decode() share their counters and flags without a lock, so
 * they must not overlap; mutex_ guards only the decoder's results.
 */
#include "install/streaming_extract.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "base/utf8_thread_locale.h"
#include "install/archive_extract.h"
#include "install/staged_archive.h"
#include "sevenzip/arriving_source.h"
#include "sevenzip/header_reader.h"
#include "sevenzip/stream_decoder.h"

namespace {
// What the index (and the packed streams of a compressed index) may take to fetch ahead.
constexpr std::uint64_t kMaxIndexBytes = 16u << 20;
}  // namespace

StreamingExtract::StreamingExtract(std::filesystem::path file, std::string archiveName,
                                   std::filesystem::path gameDir, Fetch fetch,
                                   const std::atomic<bool>* stop)
    : file_(std::move(file)),
      archiveName_(std::move(archiveName)),
      gameDir_(std::move(gameDir)),
      fetch_(std::move(fetch)),
      stop_(stop) {}

StreamingExtract::~StreamingExtract() {
    GiveUp();
}

// The order matters: the decoder may be waiting for bytes, so it is told to stop before the join,
// and staged_ is dropped only when the thread can no longer set it. Calling this again does no
// harm.
void StreamingExtract::GiveUp() {
    gaveUp_ = true;
    abort_ = true;
    if (source_) source_->End(false);
    if (thread_.joinable()) thread_.join();
    staged_.reset();  // the staging folder goes
}

void StreamingExtract::Begin(std::uint64_t size) {
    if (gaveUp_) return;
    if (begun_) {
        if (size != size_) GiveUp();
        return;
    }
    begun_ = true;
    size_ = size;
    if (size < kMinSize) {
        gaveUp_ = true;
        return;
    }
    source_ = std::make_unique<sevenzip::ArrivingSource>(file_, size, &abort_);
    // Bytes that came before the size was known are passed on as a count only.
    if (received_ > 0) source_->Bytes(nullptr, static_cast<std::size_t>(received_));
    // Started last, since Decode() uses source_ and size_ at once.
    thread_ = std::thread([this] { Decode(); });
}

// Before decoding has begun, only the count starts over and Begin() can still start it. Afterwards
// the decoder has used bytes of the abandoned download, so streaming ends for good.
void StreamingExtract::Restart() {
    received_ = 0;
    if (source_) GiveUp();
}

void StreamingExtract::Bytes(const void* data, std::size_t size) {
    received_ += size;
    if (gaveUp_ || !source_) return;
    // The decoder watches abort_ alone, so the caller's stop is relayed here.
    if (stop_ && stop_->load()) abort_ = true;
    source_->Bytes(data, size);
}

void StreamingExtract::Decode() {
    Utf8ThreadLocale utf8;
    std::vector<sevenzip::Piece> pieces;
    std::unique_ptr<StagedArchive> staged;
    try {
        // The index first, from the server's end of the file; the same reads are then answered
        // from those pieces while the folders decode from the arriving file.
        const sevenzip::FetchingSource ahead(
            size_,
            [this](std::uint64_t offset, std::size_t size) { return fetch_(offset, size, abort_); },
            kMaxIndexBytes);
        const sevenzip::Index index = sevenzip::ReadIndex(ahead, &abort_);
        if (sevenzip::LargestDictionary(index) > kMaxUncheckedDictionary)
            throw ExtractError(archiveName_ + ": its dictionary waits for its signature");
        // The limit itself passes: 65536 entries are decoded now, 65537 wait.
        if (index.entries.size() > kMaxUncheckedEntries)
            throw ExtractError(archiveName_ + ": so many entries wait for its signature");
        std::uint64_t nameBytes = 0;
        for (const sevenzip::Entry& entry : index.entries) nameBytes += entry.name.size();
        if (nameBytes > kMaxUncheckedNameBytes)
            throw ExtractError(archiveName_ + ": names of " + std::to_string(nameBytes) +
                               " bytes in all wait for its signature");
        pieces = ahead.Pieces();
        // Must come before the StagedArchive below, which reads the index again through source_
        // and would otherwise wait for the end of the download.
        for (const sevenzip::Piece& piece : pieces) source_->AddRange(piece.first, piece.second);
        indexRead_ = true;
        // Built into a local without the lock: decoding may take long, and Finish() needs mutex_
        // for its waiting loop.
        staged = std::make_unique<StagedArchive>(*source_, archiveName_, gameDir_, &abort_);
    } catch (...) {
        // An exception leaving a thread's function would end the program, so a failure becomes a
        // null staged_ and Finish() answers nullptr.
        staged.reset();
    }
    std::lock_guard lock(mutex_);
    pieces_ = std::move(pieces);
    staged_ = std::move(staged);
    done_ = true;
    ended_.notify_all();
}

bool StreamingExtract::PiecesMatchFile() const {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool same = true;
    std::vector<std::uint8_t> buffer;
    for (const auto& [offset, bytes] : pieces_) {
        buffer.resize(bytes.size());
        // A short read counts as a difference, as does a file that cannot be opened.
        if (::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset)) !=
                static_cast<ssize_t>(buffer.size()) ||
            std::memcmp(buffer.data(), bytes.data(), bytes.size()) != 0) {
            same = false;
            break;
        }
    }
    ::close(fd);
    return same;
}

std::unique_ptr<StagedArchive> StreamingExtract::Finish() {
    if (gaveUp_ || !source_) return nullptr;
    // Still waiting for the pieces ahead (a slow server): the finished file is quicker.
    if (!indexRead_) abort_ = true;
    source_->End(received_ == size_);
    {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if (stop_ && stop_->load()) abort_ = true;
            // Wakes every 20 ms because no more Bytes() calls come to relay a stop.
            ended_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
    thread_.join();
    // The index was read from pieces fetched apart: they must be the file's own bytes, the ones
    // the signature covers.
    if (!staged_ || received_ != size_ || abort_ || !PiecesMatchFile()) {
        GiveUp();
        return nullptr;
    }
    // Set so that a second Finish() answers nullptr.
    gaveUp_ = true;
    return std::move(staged_);
}
