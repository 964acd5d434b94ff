// Random access to the bytes of an archive: a file read with pread (safe from several threads
// at once), or bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace sevenzip {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads exactly `size` bytes at `offset`; throws ExtractError when they are not there.
    virtual void ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const = 0;
};

class FileSource : public ByteSource {
public:
    // Throws ExtractError when the file cannot be opened.
    explicit FileSource(const std::filesystem::path& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t Size() const override { return size_; }
    void ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string name_;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    void ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace sevenzip
