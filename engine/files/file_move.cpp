#include "files/file_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/utf8_path.h"
#include "files/moved_aside.h"
#include "platform/running_program.h"

namespace fs = std::filesystem;

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now, answering the error of close() (a write error may show only here).
    int Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// The text of a failed move: the player's words for a file another program holds.
std::string MoveErrorText(int err) {
    return err == EBUSY ? status::kFileInUse : std::strerror(err);
}

// Copies all of `in` to `out`; answers 0 or the errno of the failure.
int CopyBytes(int in, int out) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += put;
        }
    }
}

// The copy for a target on another file system. Every error is taken before any cleanup runs,
// so the text shown is the failure's own.
void CopyIntoPlace(const fs::path& source, const fs::path& target, mode_t mode) {
    Fd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) throw ExtractError(std::strerror(errno));
    std::string temp = Utf8FromPath(target.parent_path() / ".zorv-new-XXXXXX");  // UTF-8
    Fd out(::mkostemp(temp.data(), O_CLOEXEC));  // O_EXCL: never an existing file or a link
    if (out.get() < 0) throw ExtractError(std::strerror(errno));
    int err = CopyBytes(in.get(), out.get());
    if (!err && ::fchmod(out.get(), mode) != 0) err = errno;
    if (!err && ::fsync(out.get()) != 0) err = errno;
    if (out.Close() != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(PathFromUtf8(temp).c_str());
        throw ExtractError(MoveErrorText(err));
    }
}

void Place(const fs::path& source, const fs::path& target, mode_t mode) {
    if (::rename(source.c_str(), target.c_str()) == 0) return;
    const int err = errno;
    if (err != EXDEV) throw ExtractError(MoveErrorText(err));
    CopyIntoPlace(source, target, mode);
    ::unlink(source.c_str());
}

}  // namespace

void MoveFileIntoPlace(const fs::path& source, const fs::path& target, mode_t mode) {
    if (kRunningProgramPinned && IsRunningProgramFile(target))
        MoveIntoPlaceMovingAside(source, target, mode);
    else
        Place(source, target, mode);
}

fs::path MoveIntoPlaceMovingAside(const fs::path& source, const fs::path& target, mode_t mode) {
    const fs::path aside = MoveAside(target);
    try {
        Place(source, target, mode);
    } catch (const ExtractError& error) {
        if (::rename(aside.c_str(), target.c_str()) == 0) throw;
        throw ExtractError(std::string(error.what()) + "; " + std::strerror(errno) +
                           ": the old file is " + Utf8FromPath(aside.filename()));
    }
    return aside;
}
