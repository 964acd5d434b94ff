// Reads the index of a 7z archive: the 32-byte start header, then the end header it points at
// (unpacking it first when it is stored packed). Every count and size in it is bounded by the
// bytes that are really there before anything is allocated for it, and every packed stream must
// lie between the start header and the end header.
#pragma once

#include <atomic>
#include <cstdint>

#include "sevenzip/byte_source.h"
#include "sevenzip/sevenzip_index.h"

namespace sevenzip {

// Throws ExtractError when the archive is damaged (bad signature, checksum or structure) and
// SevenZipUnsupported when it is sound but uses what this reader does not decode.
Index ReadIndex(const ByteSource& source, const std::atomic<bool>* stop = nullptr);

// Parses an unpacked end header (starting with its kHeader byte). `packedEnd` is where the
// packed streams must end in the file. Exposed for the fuzz target.
Index ParseHeader(const std::uint8_t* data, std::size_t size, std::uint64_t packedEnd);

}  // namespace sevenzip
