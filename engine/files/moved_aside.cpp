#include "files/moved_aside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/errors.h"
#include "base/utf8_path.h"
#include "files/launcher_names.h"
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

// The longest name a folder holds on the systems the launcher runs on (in UTF-8 bytes, the
// stricter count).
constexpr std::size_t kMaxNameBytes = 255;

// The name a copy had before it was moved aside ("<prefix><pid>-<n>-<name>"); empty when its
// name does not keep it.
std::string OriginalName(std::string_view aside) {
    aside.remove_prefix(std::string_view(kMovedAsidePrefix).size());
    for (int number = 0; number < 2; ++number) {
        const std::size_t digits = aside.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string_view::npos || aside[digits] != '-') return {};
        aside.remove_prefix(digits + 1);
    }
    return std::string(aside);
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
    const std::string name = Utf8FromPath(path.filename());
    for (int n = 0;; ++n) {
        std::string asideName = stem + std::to_string(n);
        if (asideName.size() + 1 + name.size() <= kMaxNameBytes) asideName += "-" + name;
        const fs::path aside = path.parent_path() / PathFromUtf8(asideName);
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (errno != ENOENT || ::rename(path.c_str(), aside.c_str()) != 0)
            throw ExtractError(std::strerror(errno));
        return aside;
    }
}

std::vector<std::string> RemoveMovedAsideCopies(const fs::path& gameDir) {
    std::vector<std::string> lines;
    std::vector<fs::path> names;
    FolderNames(gameDir, names);
    for (const fs::path& name : names) {
        const std::string text = Utf8FromPath(name);
        if (text.rfind(kMovedAsidePrefix, 0) != 0) continue;
        const fs::path copy = gameDir / name;
        // A copy whose name is free again (the run ended between the two moves) is the only
        // file of that program left: it goes back.
        const std::string original = OriginalName(text);
        struct stat st {};
        if (!original.empty() && !IsLauncherName(original) &&
            ::lstat((gameDir / PathFromUtf8(original)).c_str(), &st) != 0 && errno == ENOENT) {
            if (::rename(copy.c_str(), (gameDir / PathFromUtf8(original)).c_str()) == 0)
                lines.push_back(text + ": put back as " + original);
            else
                lines.push_back(text + ": " + std::strerror(errno) + " (left for a later start)");
            continue;
        }
        if (::unlink(copy.c_str()) != 0 && errno != ENOENT)
            lines.push_back(text + ": " + std::strerror(errno) + " (left for a later start)");
    }
    return lines;
}
