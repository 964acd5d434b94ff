// The folder's record with any content (its own checksum made to hold, so that what follows it
// is read): either it is not used, or each file it keeps has a path and as many pieces as its
// size gives.
#include <cstdint>
#include <cstring>
#include <string>

#include "delivery/folder_record.h"
#include "fuzz_support.h"

namespace {

std::uint64_t NumberAt(const std::string& bytes, std::size_t at) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8 && at + i < bytes.size(); ++i)
        value |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes = FuzzBytes(data, size);
    const ContentHash sum = HashContent(bytes);
    bytes.append(reinterpret_cast<const char*>(sum.data()), sum.size());
    // The piece size and the folder the record names, so that its entries are read.
    constexpr std::size_t kHeader = 13;  // "zorv-files-1\n"
    const std::uint64_t pieceSize = NumberAt(bytes, kHeader);
    if (pieceSize == 0 || pieceSize > (1u << 26)) return 0;
    const FolderRecord record =
        FolderRecord::Parse(bytes, static_cast<std::uint32_t>(pieceSize),
                            NumberAt(bytes, kHeader + 8), std::int64_t{1} << 62);
    for (const auto& [path, file] : record.files()) {
        FUZZ_CHECK(!path.empty() && path.size() <= 4096);
        const std::uint64_t pieces =
            file.identity.size / pieceSize + (file.identity.size % pieceSize != 0);
        FUZZ_CHECK(file.pieces.size() == pieces);
    }
    return 0;
}
