/*
 * Cuts an LZMA2 stream into parts that decode on their own by hopping from chunk header to chunk
 * header. Position and output total live in the splitter, so each call of Next goes on where the
 * one before stopped, and the parts follow each other in stream order without gap or overlap.
 * SplitLzma2 drains a splitter into a vector.
 */
#include "sevenzip/lzma2_chunks.h"

#include <algorithm>

#include "base/errors.h"

namespace sevenzip {

namespace {
[[noreturn]] void Damaged(const char* what) {
    throw ExtractError(std::string("the archive is damaged: ") + what);
}
}  // namespace

Lzma2Splitter::Lzma2Splitter(const ByteSource& source, std::uint64_t offset, std::uint64_t size,
                             std::uint64_t minPart, const std::atomic<bool>* stop)
    : source_(source), offset_(offset), size_(size), minPart_(minPart), stop_(stop) {}

bool Lzma2Splitter::Next(Lzma2Part& part) {
    if (done_) return false;
    part = Lzma2Part{pos_, 0, unpacked_, 0, 0};
    std::uint64_t run = 0;  // output since the last reset
    bool first = true;
    unsigned sinceCheck = 0;
    while (pos_ < size_) {
        if (++sinceCheck == 4096) {
            sinceCheck = 0;
            if (stop_ && stop_->load(std::memory_order_relaxed)) throw ExtractStopped();
        }
        std::uint8_t h[6] = {};
        // Near the end fewer than six bytes may be left; the rest of h stays zero, and the room
        // check below rejects a header that needs them.
        const std::uint64_t headerRoom = size_ - pos_;
        source_.ReadAt(offset_ + pos_, h,
                       static_cast<std::size_t>(std::min<std::uint64_t>(6, headerRoom)));
        const std::uint8_t control = h[0];
        if (control == 0x00) {  // end marker: nothing may follow it inside the stream
            if (pos_ + 1 != size_) Damaged("data after an LZMA2 stream");
            pos_ = size_;
            break;
        }
        std::uint64_t headerSize;
        std::uint64_t packSize;
        std::uint64_t unpackSize;
        bool reset;
        if (control == 0x01 || control == 0x02) {  // stored chunk
            headerSize = 3;
            // Sizes are stored less one, high byte first: 0x0F, 0xFF give 0x0FFF + 1 = 4096.
            unpackSize = (static_cast<std::uint64_t>(h[1]) << 8 | h[2]) + 1;
            packSize = unpackSize;
            reset = control == 0x01;
        } else if (control >= 0x80) {  // LZMA chunk
            headerSize = control >= 0xC0 ? 6 : 5;
            unpackSize = (static_cast<std::uint64_t>(control & 0x1F) << 16 |
                          static_cast<std::uint64_t>(h[1]) << 8 | h[2]) +
                         1;
            packSize = (static_cast<std::uint64_t>(h[3]) << 8 | h[4]) + 1;
            reset = control >= 0xE0;
        } else {
            Damaged("bad LZMA2 chunk");
        }
        // The header is compared first so that the subtraction cannot wrap.
        if (headerSize > headerRoom || packSize > headerRoom - headerSize)
            Damaged("an LZMA2 chunk runs past its stream");
        if (!started_ && !reset) Damaged("an LZMA2 stream does not start afresh");
        started_ = true;
        if (reset) {
            // pos_ still points at this chunk, so the next call reads its header again, and
            // `first` keeps that call from stopping here with an empty part. With minPart_ 100,
            // blocks of 90, 80 and 50 that each open with a reset give a part of 170 (longestRun
            // 90), then one of 50.
            if (!first && part.unpackSize >= minPart_) break;  // the next part starts here
            run = 0;
        }
        first = false;
        run += unpackSize;
        part.longestRun = std::max(part.longestRun, run);
        part.unpackSize += unpackSize;
        unpacked_ += unpackSize;
        pos_ += headerSize + packSize;
    }
    if (pos_ >= size_) done_ = true;
    part.packSize = pos_ - part.packOffset;
    return true;
}

std::vector<Lzma2Part> SplitLzma2(const ByteSource& source, std::uint64_t offset,
                                  std::uint64_t size, std::uint64_t minPart,
                                  const std::atomic<bool>* stop) {
    Lzma2Splitter splitter(source, offset, size, minPart, stop);
    std::vector<Lzma2Part> parts;
    Lzma2Part part;
    while (splitter.Next(part)) parts.push_back(part);
    return parts;
}

}  // namespace sevenzip
