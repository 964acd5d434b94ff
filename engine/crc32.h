// CRC-32 (IEEE 802.3, the checksum of zlib and ZIP) of whole files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

class CCrc32 {
public:
    CCrc32() = default;

    // Checksum of the whole file, read in 1 MiB blocks. Answers false, leaving 0xFFFFFFFF in
    // `crc`, when the file cannot be opened; a read error ends the file early.
    bool FileChecksum(const std::filesystem::path& path, std::uint32_t& crc) const;

    // Checksum of bytes in memory.
    static std::uint32_t Compute(const void* data, std::size_t size);

    // Continues a running checksum over more bytes (start with 0).
    static std::uint32_t Extend(std::uint32_t crc, const void* data, std::size_t size);
};

// The checksum's text: eight lower-case hexadecimal digits ("%.8x").
std::string ChecksumText(std::uint32_t crc);

// The form the lists use: the checksum text in upper case.
std::string ChecksumTextUpper(std::uint32_t crc);
