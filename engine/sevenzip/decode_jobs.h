// Cuts the folders of an archive into pieces of work that decode independently: a whole folder,
// or, for an LZMA2 folder whose stream starts afresh now and then, runs of those blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "byte_source.h"
#include "sevenzip_index.h"
#include "stream_decoder.h"

namespace sevenzip {

struct DecodeJob {
    std::uint32_t folder = 0;
    DecodeRun run;
    std::uint64_t unpackOffset = 0;  // where the run's output starts in the folder
    std::uint64_t memory = 0;        // what its decoder and buffers cost
};

// Blocks are joined into jobs of at least this much output, so that a stream of small blocks
// does not pay for a decoder per block.
inline constexpr std::uint64_t kMinJobOutput = 8u << 20;

// Jobs in archive order (folder, then output offset). Throws ExtractError when an LZMA2
// stream's chunk headers are invalid or do not add up to the folder's size.
std::vector<DecodeJob> PlanJobs(const ByteSource& source, const Index& index,
                                const std::atomic<bool>* stop);

}  // namespace sevenzip
