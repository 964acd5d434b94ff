#include "sevenzip/crc32_combine.h"

#include <array>

namespace sevenzip {

namespace {

constexpr std::uint32_t kPoly = 0xEDB88320u;  // reflected

// a * b modulo the CRC polynomial, in the reflected bit order of the checksum.
constexpr std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if (a & m) {
            product ^= b;
            if ((a & (m - 1)) == 0) break;
        }
        b = (b & 1) ? (b >> 1) ^ kPoly : b >> 1;
    }
    return product;
}

// x^(2^k) modulo the polynomial, for k = 0..63.
constexpr std::array<std::uint32_t, 64> PowersOfX() {
    std::array<std::uint32_t, 64> table{};
    std::uint32_t p = 1u << 30;  // x^1
    for (auto& t : table) {
        t = p;
        p = MultiplyModP(p, p);
    }
    return table;
}

constexpr std::array<std::uint32_t, 64> kPowers = PowersOfX();

// x^(8 * bytes) modulo the polynomial: what appending `bytes` zero bytes multiplies by.
std::uint32_t ShiftFor(std::uint64_t bytes) {
    std::uint32_t p = 1u << 31;  // x^0
    unsigned k = 3;              // 8 bits per byte
    for (; bytes != 0; bytes >>= 1, ++k)
        if (bytes & 1) p = MultiplyModP(kPowers[k & 63], p);
    return p;
}

}  // namespace

std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB) {
    return MultiplyModP(ShiftFor(lengthB), crcA) ^ crcB;
}

}  // namespace sevenzip
