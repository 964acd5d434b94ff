// liblzma allocates a fresh dictionary for every run it decodes and frees it when the run ends.
// Each fresh one costs a page fault for every 4 KiB the decoder then touches: on an archive of
// 32 MiB blocks, about 5% of the decoding time. A worker keeps its last dictionary and lends it
// to its next run when it is large enough.
#pragma once

#include <lzma.h>

#include <cstddef>

namespace sevenzip {

class DictionaryCache {
public:
    DictionaryCache();
    ~DictionaryCache();
    DictionaryCache(const DictionaryCache&) = delete;
    DictionaryCache& operator=(const DictionaryCache&) = delete;

    // Frees the kept dictionary if a run that needs `bytes` could not take it, so that a worker
    // holds no memory its next run does not use. Answers how much more than `bytes` that run
    // will hold (a larger kept dictionary is lent whole), for the caller's memory budget.
    std::size_t KeepFor(std::size_t bytes);

    // Frees the kept dictionary.
    void Clear() { Drop(); }

    // The bytes of the dictionary kept between runs (0 when none is kept).
    std::size_t Kept() const { return keptSize_; }

    // For lzma_stream::allocator; valid as long as this cache lives.
    const lzma_allocator* Allocator() const { return &allocator_; }

private:
    static void* Allocate(void* opaque, std::size_t count, std::size_t size);
    static void Release(void* opaque, void* block);
    void Drop();

    void* kept_ = nullptr;  // free, waiting for the next run
    std::size_t keptSize_ = 0;
    void* lent_ = nullptr;  // the dictionary of the run now decoding
    std::size_t lentSize_ = 0;
    lzma_allocator allocator_;
};

}  // namespace sevenzip
