/*
 * Answers a file's identity with fstat or fstatat; FromStat fills the result for both and turns
 * away what is no regular file, leaving `out` untouched. Under AT_SYMLINK_NOFOLLOW a link at the
 * end of a name is itself examined, and so refused.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file_identity.h"

namespace {

std::int64_t Ns(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool FromStat(const struct stat& st, FileIdentity& out) {
    if (!S_ISREG(st.st_mode)) return false;
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.modifiedNs = Ns(st.st_mtim);
    out.changedNs = Ns(st.st_ctim);
    out.file = static_cast<std::uint64_t>(st.st_ino);
    out.device = static_cast<std::uint64_t>(st.st_dev);
    return true;
}

}  // namespace

bool FileIdentityOf(int fd, FileIdentity& out) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && FromStat(st, out);
}

bool FileIdentityAt(int dirFd, const char* name, FileIdentity& out) {
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && FromStat(st, out);
}
