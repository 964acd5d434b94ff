// CRC-32 (IEEE 802.3, the checksum of zlib and ZIP) of whole files.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// How a checksum of a file named by a remote list ended.
enum class ChecksumState {
    Done,        // the checksum is in `crc`
    Unreadable,  // the file is missing or cannot be opened
    Refused,     // the name leads out of the folder or to no regular file: never read
    Stopped,     // the stop flag was raised before the end of the file
};

class CCrc32 {
public:
    CCrc32() = default;

    // Checksum of the whole file, read in 1 MiB blocks. Answers false, leaving 0xFFFFFFFF in
    // `crc`, when the file cannot be opened, is no regular file (a FIFO or a device is never
    // read), or `stop` was raised before its end; a read error ends the file early.
    bool FileChecksum(const std::filesystem::path& path, std::uint32_t& crc,
                      const std::atomic<bool>* stop = nullptr) const;

    // Checksum of the file that `relative` names inside `folder` (see OpenFileInFolder): a name
    // that leaves the folder, names no regular file or one of the launcher's own (see
    // IsLauncherName) is Refused and nothing is read. `crc`
    // holds 0xFFFFFFFF unless the answer is Done.
    ChecksumState FileChecksumInFolder(const std::filesystem::path& folder,
                                       const std::string& relative, std::uint32_t& crc,
                                       const std::atomic<bool>* stop = nullptr) const;

    // Checksum of bytes in memory.
    static std::uint32_t Compute(const void* data, std::size_t size);

    // Continues a running checksum over more bytes (start with 0).
    static std::uint32_t Extend(std::uint32_t crc, const void* data, std::size_t size);
};

// The checksum's text: eight lower-case hexadecimal digits ("%.8x").
std::string ChecksumText(std::uint32_t crc);

// The form the lists use: the checksum text in upper case.
std::string ChecksumTextUpper(std::uint32_t crc);
