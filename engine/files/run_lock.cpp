/*
 * Takes the folder's lock without waiting and ties it to the life of the returned object. The lock
 * file is opened, checked to be a regular file and locked, and only then are old staging folders
 * cleared.
 */
#include "files/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "base/utf8_path.h"
#include "files/staging_folder.h"

std::unique_ptr<RunLock> RunLock::TryAcquire(const std::filesystem::path& gameDir, std::string& why,
                                             bool* heldElsewhere) {
    if (heldElsewhere) *heldElsewhere = false;
    const std::filesystem::path path = gameDir / kRunLockFileName;
    // A flock belongs to the open file, so a program that inherited the descriptor could keep the
    // lock after this run ended; O_CLOEXEC prevents that.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = Utf8FromPath(path) + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = Utf8FromPath(path) + ": not a regular file";
        return nullptr;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, because close() may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            if (heldElsewhere) *heldElsewhere = true;
            why = status::kFolderInUse;
        } else {
            why = Utf8FromPath(path) + ": " + std::strerror(err);
        }
        return nullptr;
    }
    std::unique_ptr<RunLock> lock(new RunLock(fd));
    // Only now, holding the folder, is any staging folder found there a crashed run's.
    RemoveStagingLeftovers(gameDir);
    return lock;
}

RunLock::~RunLock() {
    ::close(fd_);  // closing the only descriptor releases the lock
}
