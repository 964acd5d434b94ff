#include "files/moved_aside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "base/errors.h"
#include "base/utf8_path.h"
#include "platform/file_identity.h"
#include "platform/long_paths.h"
#include "platform/running_program.h"

namespace fs = std::filesystem;

namespace {

std::optional<FileIdentity> IdentityOf(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) return std::nullopt;
    FileIdentity identity;
    const bool known = FileIdentityOf(fd, identity);
    ::close(fd);
    return known ? std::optional(identity) : std::nullopt;
}

}  // namespace

bool IsRunningProgramFile(const fs::path& path) {
    // Asked once: the identity stays with the file when it is renamed, as it is here.
    static const std::optional<FileIdentity> self = [] {
        const fs::path file = RunningProgramFile();
        return file.empty() ? std::nullopt : IdentityOf(file, 0);
    }();
    if (!self) return false;
    const std::optional<FileIdentity> other = IdentityOf(path, O_NOFOLLOW);
    return other && other->file == self->file && other->device == self->device;
}

fs::path MoveAside(const fs::path& path) {
    // The folder is held by the run lock: no other run makes names there meanwhile.
    const std::string stem = kMovedAsidePrefix + std::to_string(::getpid()) + "-";
    for (int n = 0;; ++n) {
        const fs::path aside = path.parent_path() / PathFromUtf8(stem + std::to_string(n));
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (errno != ENOENT || ::rename(path.c_str(), aside.c_str()) != 0)
            throw ExtractError(std::strerror(errno));
        return aside;
    }
}

std::vector<std::string> RemoveMovedAsideCopies(const fs::path& gameDir) {
    std::vector<std::string> kept;
    std::vector<fs::path> names;
    FolderNames(gameDir, names);
    for (const fs::path& name : names) {
        const std::string text = Utf8FromPath(name);
        if (text.rfind(kMovedAsidePrefix, 0) != 0) continue;
        if (::unlink((gameDir / name).c_str()) != 0 && errno != ENOENT)
            kept.push_back(text + ": " + std::strerror(errno));
    }
    return kept;
}
