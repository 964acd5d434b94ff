// Finds the places in an LZMA2 stream where the dictionary starts afresh. 7-Zip, compressing on
// several threads, writes each block of a stream that way; the parts between such places decode
// independently of each other, so several decoders can share one stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "sevenzip/byte_source.h"

namespace sevenzip {

struct Lzma2Part {
    std::uint64_t packOffset = 0;  // from the start of the stream
    std::uint64_t packSize = 0;
    std::uint64_t unpackOffset = 0;
    std::uint64_t unpackSize = 0;
    std::uint64_t longestRun = 0;  // the most output between two dictionary resets in it
};

// Walks the chunk headers of the stream at `offset` (`size` packed bytes) of `source` without
// decoding anything: each header gives its chunk's packed and unpacked size. Hands out the
// stream cut at dictionary resets into parts of at least `minPart` output (the last may be
// smaller; it runs to the end of the stream, end marker included), reading only as far as the
// part it answers, so that decoding can start before the stream has been read to its end.
class Lzma2Splitter {
public:
    Lzma2Splitter(const ByteSource& source, std::uint64_t offset, std::uint64_t size,
                  std::uint64_t minPart, const std::atomic<bool>* stop);
    // The next part; false after the last. Throws ExtractError when a header is invalid or a
    // chunk runs past the stream.
    bool Next(Lzma2Part& part);

private:
    const ByteSource& source_;
    std::uint64_t offset_;
    std::uint64_t size_;
    std::uint64_t minPart_;
    const std::atomic<bool>* stop_;
    std::uint64_t pos_ = 0;
    std::uint64_t unpacked_ = 0;
    bool started_ = false;
    bool done_ = false;
};

// All parts at once.
std::vector<Lzma2Part> SplitLzma2(const ByteSource& source, std::uint64_t offset,
                                  std::uint64_t size, std::uint64_t minPart,
                                  const std::atomic<bool>* stop);

}  // namespace sevenzip
