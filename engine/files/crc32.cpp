#include "files/crc32.h"

#include <fcntl.h>
#include <isa-l/crc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include "files/file_in_folder.h"
#include "files/launcher_names.h"

namespace {
constexpr std::size_t kBlockSize = 0x100000;

// Reads the open regular file `fd` to its end in 1 MiB blocks; false when `stop` was raised
// first or no buffer could be had.
bool ChecksumOfOpenFile(int fd, std::uint32_t& crc, const std::atomic<bool>* stop) {
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kBlockSize]);
    if (!buffer) return false;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    std::uint32_t running = 0;
    for (;;) {
        if (stop && stop->load()) return false;
        ssize_t got = ::read(fd, buffer.get(), kBlockSize);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // end of file, or a read error that ends the file early
        running = CCrc32::Extend(running, buffer.get(), static_cast<std::size_t>(got));
    }
    crc = running;
    return true;
}
}  // namespace

std::uint32_t CCrc32::Extend(std::uint32_t crc, const void* data, std::size_t size) {
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
}

std::uint32_t CCrc32::Compute(const void* data, std::size_t size) {
    return Extend(0, data, size);
}

bool CCrc32::FileChecksum(const std::filesystem::path& path, std::uint32_t& crc,
                          const std::atomic<bool>* stop) const {
    crc = 0xFFFFFFFFu;
    // O_NONBLOCK: a FIFO in the file's place must not hold the open forever.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) return false;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ChecksumOfOpenFile(file.get(), crc, stop);
}

ChecksumState CCrc32::FileChecksumInFolder(const std::filesystem::path& folder,
                                           const std::string& relative, std::uint32_t& crc,
                                           const std::atomic<bool>* stop) const {
    crc = 0xFFFFFFFFu;
    if (IsLauncherName(relative)) return ChecksumState::Refused;
    const FolderFile file = OpenFileInFolder(folder, relative);
    if (file.state == FolderFileState::Refused) return ChecksumState::Refused;
    if (file.state == FolderFileState::Missing) return ChecksumState::Unreadable;
    if (ChecksumOfOpenFile(file.fd.get(), crc, stop)) return ChecksumState::Done;
    return stop && stop->load() ? ChecksumState::Stopped : ChecksumState::Unreadable;
}

std::string ChecksumText(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%.8x", crc);
    return text;
}

std::string ChecksumTextUpper(std::uint32_t crc) {
    std::string text = ChecksumText(crc);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
