// Cuts the folders of an archive into pieces of work that decode independently: a whole folder,
// or, for an LZMA2 folder whose stream starts afresh now and then, runs of those blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "sevenzip/byte_source.h"
#include "sevenzip/lzma2_chunks.h"
#include "sevenzip/sevenzip_index.h"
#include "sevenzip/stream_decoder.h"

namespace sevenzip {

struct DecodeJob {
    std::uint32_t folder = 0;
    DecodeRun run;
    std::uint64_t unpackOffset = 0;  // where the run's output starts in the folder
    std::uint64_t memory = 0;        // what its decoder and buffers cost
    std::uint64_t dictionary = 0;    // of that, the decoder's dictionary
};

// Blocks are joined into jobs of at least this much output, so that a stream of small blocks
// does not pay for a decoder per block.
inline constexpr std::uint64_t kMinJobOutput = 8u << 20;

// Hands out the jobs in archive order (folder, then output offset), reading an LZMA2 stream's
// chunk headers only as far as the job it answers.
class JobPlanner {
public:
    JobPlanner(const ByteSource& source, const Index& index, const std::atomic<bool>* stop);
    // The next job; false after the last. Throws ExtractError when an LZMA2 stream's chunk
    // headers are invalid or do not add up to the folder's size.
    bool Next(DecodeJob& job);

private:
    const ByteSource& source_;
    const Index& index_;
    const std::atomic<bool>* stop_;
    std::uint32_t folder_ = 0;
    std::optional<Lzma2Splitter> splitter_;  // for the folder being cut
    std::uint64_t splitOutput_ = 0;          // what its parts so far hold
};

// All jobs at once.
std::vector<DecodeJob> PlanJobs(const ByteSource& source, const Index& index,
                                const std::atomic<bool>* stop);

}  // namespace sevenzip
