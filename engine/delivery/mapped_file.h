// A file read through a read-only mapping, for a delta's reference: the page cache holds it, not
// the heap.
#pragma once

#include <filesystem>
#include <string_view>

class MappedFile {
public:
    // Maps `fd`'s whole file (an empty file maps to nothing). Throws FileError naming `name`.
    MappedFile(int fd, const std::string& name);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }
    // Hands the pages read so far back to the page cache (they are read again when touched),
    // so that a long pass over a large file does not keep all of it resident.
    void Release() const;

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};
