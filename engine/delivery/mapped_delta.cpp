#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_d_stableOutBuffer
#include "delivery/mapped_delta.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/errors.h"
#include "delivery/zstd_frames.h"

namespace {
// Decoded bytes between two hand-backs of the pages: the bound on what a delta keeps resident of
// the new file, and about that much of the old one.
constexpr std::size_t kReleaseEvery = 32u << 20;
constexpr std::size_t kInputSlice = 4096;
}  // namespace

MappedDeltaDecoder::MappedDeltaDecoder(int fd, std::uint64_t size, const MappedFile& reference,
                                       Output output, const std::string& name)
    : reference_(reference), output_(std::move(output)), size_(static_cast<std::size_t>(size)) {
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        throw FileError(name + ": " + std::strerror(errno));
    // Blocks reserved now: a write into a mapping of a file the disk cannot hold would be a
    // SIGBUS, not an error.
    if (const int err = ::posix_fallocate(fd, 0, static_cast<off_t>(size)); err != 0)
        throw FileError(name + ": " + std::strerror(err));
    void* map = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) throw FileError(name + ": " + std::strerror(errno));
    map_ = static_cast<char*>(map);
    context_ = ZSTD_createDCtx();
    if (!context_) {
        ::munmap(map_, size_);
        throw std::bad_alloc();
    }
    ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, kMaxWindowLog);
    ZSTD_DCtx_setParameter(context_, ZSTD_d_stableOutBuffer, 1);
    const std::string_view old = reference_.bytes();
    if (!old.empty()) ZSTD_DCtx_refPrefix(context_, old.data(), old.size());
}

MappedDeltaDecoder::~MappedDeltaDecoder() {
    ZSTD_freeDCtx(context_);
    ::munmap(map_, size_);
}

void MappedDeltaDecoder::Feed(const void* data, std::size_t size) {
    // A few bytes of a delta can stand for megabytes of matches: the input goes in by slices, so
    // that the pages are handed back between them.
    const char* bytes = static_cast<const char*>(data);
    for (std::size_t at = 0; at < size; at += kInputSlice)
        FeedSlice(bytes + at, std::min(kInputSlice, size - at));
}

void MappedDeltaDecoder::FeedSlice(const char* data, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        if (inFrame_) {
            at += Decode(data + at, size - at);
            continue;
        }
        // Before the first frame or after one: a segment's header, or (first only) a frame
        // against the whole old file.
        at += gate_.Take(data + at, size - at);
        if (gate_.state() == SegmentGate::State::Gathering) break;
        if (gate_.state() == SegmentGate::State::Segment) {
            if (at_ == size_) throw ExtractError("damaged data: longer than the file");
            const std::string_view stretch = SegmentReference(reference_.bytes(), gate_);
            ZSTD_DCtx_refPrefix(context_, stretch.data(), stretch.size());
            gate_.Reset();
            ended_ = false;
            inFrame_ = true;
            continue;
        }
        if (frames_ > 0) throw ExtractError("damaged data: bytes after the frame");
        const std::string head(gate_.pending());
        gate_.Reset();
        inFrame_ = true;
        // A frame's first bytes never end it.
        if (Decode(head.data(), head.size()) != head.size() || ended_)
            throw ExtractError("damaged data: a frame cut short");
    }
}

std::size_t MappedDeltaDecoder::Decode(const char* data, std::size_t size) {
    ZSTD_inBuffer in{data, size, 0};
    while (in.pos < in.size) {
        ZSTD_outBuffer out{map_, size_, at_};
        const std::size_t before = in.pos;
        const std::size_t rc = ZSTD_decompressStream(context_, &out, &in);
        if (ZSTD_isError(rc))
            throw ExtractError(std::string("damaged data: ") + ZSTD_getErrorName(rc));
        if (out.pos > at_) {
            const std::size_t from = at_;
            at_ = out.pos;
            output_(map_ + from, at_ - from);
        }
        if (at_ - released_ >= kReleaseEvery) Release();
        if (rc == 0) {
            ended_ = true;
            inFrame_ = false;
            ++frames_;
            break;
        }
        if (in.pos == before && out.pos == size_)
            throw ExtractError("damaged data: longer than the file");
    }
    return in.pos;
}

void MappedDeltaDecoder::Release() {
    // Both mappings read again from the page cache when the decoder looks back.
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t done = at_ / static_cast<std::size_t>(page) * static_cast<std::size_t>(page);
    if (done > 0) ::madvise(map_, done, MADV_DONTNEED);
    reference_.Release();
    released_ = at_;
}
