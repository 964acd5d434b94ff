#include "files/file_in_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/entry_names.h"

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

namespace {

FolderFile Answer(FolderFileState state) {
    FolderFile file;
    file.state = state;
    return file;
}

// Why the folder `name` in `dirFd` could not be opened: a link on the way is refused; what does
// not exist or cannot be reached (no permission, a file where a folder was expected) is missing.
FolderFileState WhyNoFolder(int dirFd, const std::string& name) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return FolderFileState::Refused;
    return FolderFileState::Missing;
}

}  // namespace

FolderFile OpenFileInFolder(const std::filesystem::path& folder, const std::string& relative) {
    if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string::npos) {
        return Answer(FolderFileState::Refused);
    }
    std::vector<std::string> components;
    for (std::size_t start = 0; start <= relative.size();) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part == "..") return Answer(FolderFileState::Refused);
        // A name Windows reads as a device or a stream is refused on every system: the same
        // list goes to every player.
        if (!part.empty() && part != "." && WindowsNameProblem(part))
            return Answer(FolderFileState::Refused);
        if (!part.empty() && part != ".") components.push_back(part);
        start = end + 1;
    }
    if (components.empty()) return Answer(FolderFileState::Refused);  // the folder itself

    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return Answer(FolderFileState::Missing);
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        FileDescriptor next(::openat(dir.get(), components[i].c_str(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return Answer(WhyNoFolder(dir.get(), components[i]));
        dir = std::move(next);
    }

    // Looked at before it is opened, so that no device or FIFO is ever opened; and again once
    // open, as the name may have been replaced in between.
    const std::string& name = components.back();
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Answer(FolderFileState::Missing);
    if (!S_ISREG(st.st_mode)) return Answer(FolderFileState::Refused);
    FolderFile file;
    file.fd = FileDescriptor(::openat(dir.get(), name.c_str(),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.fd)
        return Answer(errno == ELOOP ? FolderFileState::Refused : FolderFileState::Missing);
    if (::fstat(file.fd.get(), &st) != 0) return Answer(FolderFileState::Missing);
    if (!S_ISREG(st.st_mode)) return Answer(FolderFileState::Refused);
    file.state = FolderFileState::Opened;
    return file;
}
