#include "lzma2_chunks.h"

#include <algorithm>

#include "archive_extract.h"

namespace sevenzip {

namespace {
[[noreturn]] void Damaged(const char* what) {
    throw ExtractError(std::string("the archive is damaged: ") + what);
}
}  // namespace

std::vector<Lzma2Part> SplitLzma2(const ByteSource& source, std::uint64_t offset,
                                  std::uint64_t size, std::uint64_t minPart,
                                  const std::atomic<bool>* stop) {
    std::vector<Lzma2Part> parts;
    std::uint64_t pos = 0;
    std::uint64_t unpacked = 0;
    std::uint64_t run = 0;  // output since the last reset
    unsigned sinceCheck = 0;
    while (pos < size) {
        if (++sinceCheck == 4096) {
            sinceCheck = 0;
            if (stop && stop->load(std::memory_order_relaxed)) throw ExtractError("stopped");
        }
        std::uint8_t h[6] = {};
        const std::uint64_t headerRoom = size - pos;
        source.ReadAt(offset + pos, h,
                      static_cast<std::size_t>(std::min<std::uint64_t>(6, headerRoom)));
        const std::uint8_t control = h[0];
        if (control == 0x00) {  // end marker: nothing may follow it inside the stream
            if (pos + 1 != size) Damaged("data after an LZMA2 stream");
            break;
        }
        std::uint64_t headerSize;
        std::uint64_t packSize;
        std::uint64_t unpackSize;
        bool reset;
        if (control == 0x01 || control == 0x02) {  // stored chunk
            headerSize = 3;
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
        if (headerSize > headerRoom || packSize > headerRoom - headerSize)
            Damaged("an LZMA2 chunk runs past its stream");
        if (parts.empty() && !reset) Damaged("an LZMA2 stream does not start afresh");
        if (reset) {
            run = 0;
            if (parts.empty() || parts.back().unpackSize >= minPart) {
                if (!parts.empty()) parts.back().packSize = pos - parts.back().packOffset;
                if (parts.size() == kMaxLzma2Parts) return {};
                parts.push_back({pos, 0, unpacked, 0, 0});
            }
        }
        run += unpackSize;
        parts.back().longestRun = std::max(parts.back().longestRun, run);
        parts.back().unpackSize += unpackSize;
        unpacked += unpackSize;
        pos += headerSize + packSize;
    }
    if (!parts.empty()) parts.back().packSize = size - parts.back().packOffset;
    return parts;
}

}  // namespace sevenzip
