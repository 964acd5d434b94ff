// The file a fetched file is rebuilt into, in the staging folder: every byte written is hashed
// on the way, so the check against the manifest costs no second read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "signature/content_hash.h"

class CheckedWriter {
public:
    // Creates `path` (mode 0600, never through a link). Throws FileError.
    explicit CheckedWriter(std::filesystem::path path);
    ~CheckedWriter();
    CheckedWriter(const CheckedWriter&) = delete;
    CheckedWriter& operator=(const CheckedWriter&) = delete;

    // Throws FileError naming the file (a full disk included).
    void Write(const void* data, std::size_t size);
    // Empties the file: the content starts over.
    void Restart();
    // Closes the file; throws FileError for a write error that shows only now.
    void Close();

    std::uint64_t size() const { return size_; }
    // The hash of everything written since the last restart (once, after the last write).
    ContentHash Hash() { return hasher_.Final(); }
    const std::filesystem::path& path() const { return path_; }
    int fd() const { return fd_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    ContentHasher hasher_;
};
