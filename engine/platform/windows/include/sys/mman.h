// Mappings of a whole file on Windows (CreateFileMappingW, MapViewOfFile): read-only, or
// shared and writable (PROT_WRITE with MAP_SHARED) for a file open for writing.
#pragma once

#include <sys/types.h>

#include <cstddef>

#define PROT_READ 1
#define PROT_WRITE 2
#define MAP_PRIVATE 2
#define MAP_SHARED 1
#define MAP_FAILED (reinterpret_cast<void*>(-1))
#define MADV_SEQUENTIAL 2
#define MADV_WILLNEED 3
#define MADV_DONTNEED 4

void* mmap(void* address, std::size_t size, int protection, int flags, int fd, off64_t offset);
int munmap(void* address, std::size_t size);
inline int madvise(void*, std::size_t, int) {
    return 0;
}
