#include "sevenzip/fetching_source.h"

#include <algorithm>
#include <cstring>

#include "base/errors.h"

namespace sevenzip {

FetchingSource::FetchingSource(std::uint64_t size, Fetch fetch, std::uint64_t maxBytes)
    : size_(size), fetch_(std::move(fetch)), maxBytes_(maxBytes) {}

void FetchingSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    if (offset > size_ || size > size_ - offset) throw ExtractError("the archive is truncated");
    std::lock_guard lock(mutex_);
    for (const auto& [at, bytes] : pieces_) {
        if (offset >= at && offset + size <= at + bytes.size()) {
            if (size) std::memcpy(buffer, bytes.data() + (offset - at), size);
            return;
        }
    }
    // At least kMinFetch bytes, reaching back from the end of the file when they would run
    // past it: what lies just before an index is most often the next thing read.
    const std::uint64_t want =
        std::min<std::uint64_t>(std::max<std::uint64_t>(size, kMinFetch), size_);
    const std::uint64_t from = std::min(offset, size_ - want);
    if (want > maxBytes_ - std::min(fetched_, maxBytes_))
        throw ExtractError("the archive's index is too large to fetch ahead");
    std::vector<std::uint8_t> bytes = fetch_(from, static_cast<std::size_t>(want));
    if (bytes.size() != want) throw ExtractError("the archive is truncated");
    fetched_ += want;
    if (size) std::memcpy(buffer, bytes.data() + (offset - from), size);
    pieces_.emplace_back(from, std::move(bytes));
}

std::vector<Piece> FetchingSource::Pieces() const {
    std::lock_guard lock(mutex_);
    return pieces_;
}

}  // namespace sevenzip
