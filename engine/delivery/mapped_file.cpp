/*
 * Maps a whole file read-only on construction and unmaps it on destruction; an empty file leaves
 * the pointer null, which the destructor and the page release both test first.
 */
#include "delivery/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"

MappedFile::MappedFile(int fd, const std::string& name) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw FileError(name + ": " + std::strerror(errno));
    size_ = static_cast<std::size_t>(st.st_size);
    // mmap refuses a length of zero.
    if (size_ == 0) return;
    data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data_ == MAP_FAILED) {
        data_ = nullptr;
        throw FileError(name + ": " + std::strerror(errno));
    }
    ::madvise(data_, size_, MADV_SEQUENTIAL);
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(data_, size_);
}

void MappedFile::Release() const {
    if (data_) ::madvise(data_, size_, MADV_DONTNEED);
}
