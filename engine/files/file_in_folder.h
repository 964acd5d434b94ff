// Opening a file that a remote list names, inside the game folder and nowhere else.
#pragma once

#include <filesystem>
#include <string>

// An open file descriptor, closed when the object goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

enum class FolderFileState {
    Opened,   // a regular file inside the folder, open for reading
    Missing,  // it does not exist, or cannot be opened (no permission, a file on the way)
    Refused,  // the name leaves the folder (absolute, "..", a link on the way or at the end),
              // names something other than a regular file (a FIFO, a device, a folder), or is
              // one Windows cannot hold (WindowsNameProblem: "CON", "a:b", "x.")
};

struct FolderFile {
    FolderFileState state = FolderFileState::Missing;
    FileDescriptor fd;  // open only when state is Opened
};

// Opens `relative` (components separated by '/'; empty and "." components are skipped) under
// `folder` for reading. Each folder on the way is opened from the one before without following
// links, and the file itself with O_NOFOLLOW | O_NONBLOCK, so that neither a link nor a FIFO can
// take the read elsewhere or block it; only a regular file is answered as Opened.
FolderFile OpenFileInFolder(const std::filesystem::path& folder, const std::string& relative);
