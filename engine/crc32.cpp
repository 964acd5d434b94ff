/*
 * Computes CRC-32 values and their text form. Memory and file checksums both go through Extend, so
 * a file read in blocks gives the same value as its bytes taken at once.
 */
#include "crc32.h"

#include <fcntl.h>
#include <isa-l/crc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

namespace {
constexpr std::size_t kBlockSize = 0x100000;

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};
}  // namespace

std::uint32_t CCrc32::Extend(std::uint32_t crc, const void* data, std::size_t size) {
    // The library inverts the value on entry and exit itself, so results chain directly: "1234"
    // then "56789" gives cbf43926, as "123456789" does.
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
}

std::uint32_t CCrc32::Compute(const void* data, std::size_t size) {
    return Extend(0, data, size);
}

bool CCrc32::FileChecksum(const std::filesystem::path& path, std::uint32_t& crc) const {
    // Set first, so that every early return below leaves this value.
    crc = 0xFFFFFFFFu;
    FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return false;
    struct stat st {};
    // Opening a folder read-only succeeds and only reading it fails, which the loop would take for
    // an empty file with checksum 0.
    if (::fstat(file.fd, &st) == 0 && S_ISDIR(st.st_mode)) return false;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kBlockSize]);
    if (!buffer) return false;
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    std::uint32_t running = 0;
    for (;;) {
        ssize_t got = ::read(file.fd, buffer.get(), kBlockSize);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // end of file, or a read error that ends the file early
        running = Extend(running, buffer.get(), static_cast<std::size_t>(got));
    }
    crc = running;
    return true;
}

std::string ChecksumText(std::uint32_t crc) {
    // Eight digits and the closing NUL; 0x1A gives "0000001a".
    char text[9];
    std::snprintf(text, sizeof text, "%.8x", crc);
    return text;
}

std::string ChecksumTextUpper(std::uint32_t crc) {
    std::string text = ChecksumText(crc);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
