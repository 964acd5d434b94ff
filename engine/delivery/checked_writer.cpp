/*
 * Feeds each buffer to the hasher and then to the file, so hash, `size_` and content agree as long
 * as no call throws.
 */
#include "delivery/checked_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"

namespace {
[[noreturn]] void Fail(const std::filesystem::path& path, int err) {
    throw FileError(path.filename().string() + ": " + std::strerror(err));
}
}  // namespace

CheckedWriter::CheckedWriter(std::filesystem::path path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) Fail(path_, errno);
}

CheckedWriter::~CheckedWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void CheckedWriter::Write(const void* data, std::size_t size) {
    hasher_.Update(data, size);
    size_ += size;
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, at, size);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing counts as a full disk; retrying it could loop forever.
        if (n <= 0) Fail(path_, n < 0 ? errno : ENOSPC);
        at += n;
        size -= static_cast<std::size_t>(n);
    }
}

void CheckedWriter::Restart() {
    // Truncating does not move the file offset; without the seek, the next write would leave a gap
    // of zeros at the start.
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0) Fail(path_, errno);
    hasher_.Restart();
    size_ = 0;
}

void CheckedWriter::Close() {
    if (fd_ < 0) return;
    const int rc = ::close(fd_);
    // Cleared before the throw, so the destructor does not close the descriptor again.
    fd_ = -1;
    if (rc != 0) Fail(path_, errno);
}
