/*
 * Lends one large block at a time to liblzma and takes it back for reuse. Allocate moves the block
 * from kept_ to lent_, Release moves it back, and a block belongs to one of the two, never both.
 * Requests that are small, or that come while a block is lent, go straight to malloc. Nothing here
 * takes a lock.
 */
#include "sevenzip/dictionary_cache.h"

#include <cstdint>
#include <cstdlib>

namespace sevenzip {

namespace {

// Smaller blocks (the coder's state, buffers) come from malloc's own free lists anyway.
constexpr std::size_t kSmallest = 1u << 20;

}  // namespace

DictionaryCache::DictionaryCache() : allocator_{&Allocate, &Release, this} {}

DictionaryCache::~DictionaryCache() {
    Drop();
}

void DictionaryCache::Drop() {
    std::free(kept_);
    kept_ = nullptr;
    keptSize_ = 0;
}

std::size_t DictionaryCache::KeepFor(std::size_t bytes) {
    if (keptSize_ < bytes) Drop();
    // With 32 MiB kept and 8 MiB asked for, the run holds 24 MiB more than it needs.
    return kept_ ? keptSize_ - bytes : 0;
}

void* DictionaryCache::Allocate(void* opaque, std::size_t count, std::size_t size) {
    auto* self = static_cast<DictionaryCache*>(opaque);
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    const std::size_t bytes = count * size;
    if (bytes < kSmallest || self->lent_) return std::malloc(bytes);
    if (!self->kept_ || self->keptSize_ < bytes) {
        self->Drop();
        self->kept_ = std::malloc(bytes);
        if (!self->kept_) return nullptr;
        self->keptSize_ = bytes;
    }
    self->lent_ = self->kept_;
    // Release gets no size from liblzma, so the true size is remembered here.
    self->lentSize_ = self->keptSize_;
    self->kept_ = nullptr;
    self->keptSize_ = 0;
    return self->lent_;
}

void DictionaryCache::Release(void* opaque, void* block) {
    auto* self = static_cast<DictionaryCache*>(opaque);
    if (block && block == self->lent_) {
        self->Drop();
        self->kept_ = block;
        self->keptSize_ = self->lentSize_;
        self->lent_ = nullptr;
        return;
    }
    std::free(block);
}

}  // namespace sevenzip
