// The bytes of an archive that is not here yet, fetched piece by piece as a reader asks for
// them: enough to read the index at the archive's end while the download is still at its start.
// The pieces are kept, so that the same reads can later be answered without the network.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "sevenzip/byte_source.h"

namespace sevenzip {

using Piece = std::pair<std::uint64_t, std::vector<std::uint8_t>>;  // offset, bytes

class FetchingSource : public ByteSource {
public:
    // Answers exactly `size` bytes of the archive at `offset`, or throws.
    using Fetch = std::function<std::vector<std::uint8_t>(std::uint64_t offset, std::size_t size)>;

    // `size` is the archive's; at most `maxBytes` are fetched in all (ExtractError past that).
    FetchingSource(std::uint64_t size, Fetch fetch, std::uint64_t maxBytes);

    std::uint64_t Size() const override { return size_; }
    // Answers from a kept piece, or fetches at least `kMinFetch` bytes from `offset` on.
    void ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override;

    std::vector<Piece> Pieces() const;

    static constexpr std::size_t kMinFetch = 64 << 10;

private:
    const std::uint64_t size_;
    const Fetch fetch_;
    const std::uint64_t maxBytes_;
    mutable std::mutex mutex_;
    mutable std::vector<Piece> pieces_;
    mutable std::uint64_t fetched_ = 0;
};

}  // namespace sevenzip
