// Joins the CRC-32 of two byte runs into the CRC-32 of the runs one after the other, so that
// parts of one file decoded on different threads can be checked without reading it again.
#pragma once

#include <cstdint>

namespace sevenzip {

// CRC-32 of A followed by B, from crc(A), crc(B) and B's length.
std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB);

}  // namespace sevenzip
