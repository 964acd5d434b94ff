// A private folder under the system's temporary folder, removed with its contents at the end.
#pragma once

#include <filesystem>

class ScratchFolder {
public:
    ScratchFolder();  // throws PublishError when it cannot be made
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
