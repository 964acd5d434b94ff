// A fresh folder under /tmp, removed with everything in it when the object goes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

// Small file helpers for tests.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
// `n` bytes that do not compress, the same for the same `seed`.
std::string RandomBytes(std::size_t n, unsigned seed);
