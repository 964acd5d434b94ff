// Decodes a run of one folder's packed bytes with liblzma (LZMA, LZMA2, the x86 branch filter)
// or copies it (Copy), handing the output on in order, block by block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "sevenzip/byte_source.h"
#include "sevenzip/dictionary_cache.h"
#include "sevenzip/sevenzip_index.h"

namespace sevenzip {

// Receives the next `size` output bytes.
using OutputSink = std::function<void(const std::uint8_t* data, std::size_t size)>;

struct DecodeRun {
    std::uint64_t packOffset = 0;  // in the archive file
    std::uint64_t packSize = 0;
    std::uint64_t unpackSize = 0;  // exactly this much must come out
    // For LZMA2 runs that begin with a dictionary reset: no match reaches further back than
    // this, so the decoder's dictionary needs no more (saves memory on small runs).
    std::uint64_t longestReach = UINT64_MAX;
};

// The dictionary a run's decoder allocates (0 for Copy): what the buffers of a decode cost.
std::uint64_t DecoderDictionary(const Folder& folder, const DecodeRun& run);

// The largest dictionary any run of the archive's folders can ask for: each folder's declared
// dictionary, cut to what the folder unpacks. Throws ExtractError for properties out of range.
std::uint64_t LargestDictionary(const Index& index);

// Decodes `run` of `folder`. The whole packed run must be used up and exactly unpackSize bytes
// come out; anything else throws ExtractError ("damaged"). Checks `stop` (and `abort`, set by a
// sibling that failed) between blocks and throws ExtractStopped when set. With `dictionaries`,
// the decoder's dictionary comes from that cache and goes back to it.
void DecodeRunTo(const ByteSource& source, const Folder& folder, const DecodeRun& run,
                 const OutputSink& sink, const std::atomic<bool>* stop,
                 const std::atomic<bool>* abort = nullptr, DictionaryCache* dictionaries = nullptr);

// The dictionary size that an LZMA2 properties byte stands for; throws ExtractError when the
// byte is out of range.
std::uint32_t Lzma2Dictionary(std::uint8_t props);

}  // namespace sevenzip
