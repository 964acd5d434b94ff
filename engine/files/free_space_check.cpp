/*
 * Compares a padded estimate of what an archive needs with the blocks the file system offers to
 * unprivileged users, and throws if the estimate is larger. Sums stop at the largest 64-bit value,
 * so absurd sizes cannot wrap round to a small need.
 */
#include "files/free_space_check.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "base/errors.h"
#include "base/utf8_path.h"

namespace {

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// Rounds up: one byte over 1 MB shows as 2 MB.
std::string Megabytes(std::uint64_t bytes) {
    return std::to_string(bytes / (1 << 20) + (bytes % (1 << 20) ? 1 : 0)) + " MB";
}

}  // namespace

void CheckFreeSpace(const std::filesystem::path& folder, std::uint64_t bytes,
                    std::uint64_t entries) {
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0)
        throw ExtractError(Utf8FromPath(folder) + ": " + std::strerror(errno));
    const std::uint64_t available = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    const std::uint64_t perEntry = entries > std::numeric_limits<std::uint64_t>::max() / 4096
                                       ? std::numeric_limits<std::uint64_t>::max()
                                       : entries * kFreeSpacePerEntry;
    // 10 MB in 100 entries needs 10485760 + 409600 + 67108864 = 78004224 bytes, shown as 75 MB.
    const std::uint64_t needed = SaturatingAdd(SaturatingAdd(bytes, perEntry), kFreeSpaceReserve);
    if (needed > available)
        throw ExtractError(std::string(kNotEnoughSpace) + " (cần " + Megabytes(needed) +
                           ", còn trống " + Megabytes(available) + ")");
}
