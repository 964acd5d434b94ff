/*
 * Serves exact-length reads at any offset, from a file or from memory, and refuses a span past the
 * end before copying anything. The file's size is taken once at opening, and later reads are
 * checked against that value. No read position is kept between calls, so their order does not
 * matter.
 */
#include "sevenzip/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "base/utf8_path.h"

namespace sevenzip {

namespace {
[[noreturn]] void Truncated() {
    throw ExtractError("the archive is truncated");
}
}  // namespace

FileSource::FileSource(const std::filesystem::path& path) : name_(Utf8FromPath(path.filename())) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw ExtractError(name_ + ": " + std::strerror(errno));
    struct stat st {};
    // The descriptor is closed by hand here because a constructor that throws never runs its
    // destructor.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw ExtractError(name_ + ": not a regular file");
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
}

FileSource::~FileSource() {
    ::close(fd_);
}

void FileSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    if (offset > size_ || size > size_ - offset) Truncated();
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        // pread may return fewer bytes than asked, so the loop moves on by what it got.
        const ssize_t got = ::pread(fd_, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw ExtractError(name_ + ": " + std::strerror(errno));
        if (got == 0) Truncated();  // the file shrank under us
        out += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
}

void MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    if (offset > size_ || size > size_ - offset) Truncated();
    if (size) std::memcpy(buffer, data_ + offset, size);
}

}  // namespace sevenzip
