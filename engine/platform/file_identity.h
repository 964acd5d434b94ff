// What the file system says of a file, to tell whether it may have changed since it was last
// seen: its size, its last-write and change times in nanoseconds, and which file it is (the inode
// and device; on Windows the file index and the volume's serial number). The change time moves
// with every write, rename or change of mode and cannot be set back by a program.
#pragma once

#include <cstdint>

struct FileIdentity {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    std::uint64_t file = 0;    // inode, or the NTFS file index
    std::uint64_t device = 0;  // device, or the volume's serial number

    bool operator==(const FileIdentity&) const = default;
};

// Of the open file `fd`; false when it cannot be asked or is not a regular file.
bool FileIdentityOf(int fd, FileIdentity& out);

// Of `name` in the open folder `dirFd`, without following a link at the end; false when it is
// missing or not a regular file.
bool FileIdentityAt(int dirFd, const char* name, FileIdentity& out);

// Whether the open file `fd` is still as `before` described it.
inline bool FileUnchangedSince(int fd, const FileIdentity& before) {
    FileIdentity now;
    return FileIdentityOf(fd, now) && now == before;
}
