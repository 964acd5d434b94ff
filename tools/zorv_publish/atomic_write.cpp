/*
 * Puts bytes under a fresh name in the target's own folder, where a rename can swap them in.
 * WriteFileBeside stops before the rename and WriteFileReplacing adds it; each removes the
 * temporary file if its own step fails.
 */
#include "atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "publish_error.h"

namespace fs = std::filesystem;

fs::path SiblingTempPath(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    // The process id keeps two runs apart and the counter two calls in one run: "vsl.evp" in
    // process 12 first gives ".vsl.evp.new-12-0".
    return path.parent_path() / ("." + path.filename().string() + ".new-" +
                                 std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

fs::path WriteFileBeside(const fs::path& path, const std::string& bytes) {
    const fs::path temp = SiblingTempPath(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw PublishError(temp.string() + ": " + std::strerror(errno));
    std::size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A short write just goes round again from `done`; a return of 0 sets no errno, so EIO is
        // reported for it.
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        throw PublishError(path.string() + ": " + std::strerror(err));
    }
    return temp;
}

void WriteFileReplacing(const fs::path& path, const std::string& bytes) {
    const fs::path temp = WriteFileBeside(path, bytes);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        // Saved first, because unlink may overwrite errno.
        const int err = errno;
        ::unlink(temp.c_str());
        throw PublishError(path.string() + ": " + std::strerror(err));
    }
}
