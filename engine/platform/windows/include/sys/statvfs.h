// statvfs() on Windows: the free space of the volume that holds a path (GetDiskFreeSpaceExW).
#pragma once

#include <cstdint>

using fsblkcnt_t = std::uint64_t;

struct statvfs {
    unsigned long f_bsize = 1;
    unsigned long f_frsize = 1;  // the counts below are bytes
    fsblkcnt_t f_blocks = 0;
    fsblkcnt_t f_bfree = 0;
    fsblkcnt_t f_bavail = 0;  // free to this user (quotas counted)
};

int statvfs(const wchar_t* path, struct statvfs* out);
int fstatvfs(int fd, struct statvfs* out);
