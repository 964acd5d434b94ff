// The private folder inside the game folder where an archive is written and checked before
// anything of it moves into place.
#pragma once

#include <filesystem>
#include <string>

inline constexpr const char* kStagingPrefix = ".zorv-staging-";

class StagingFolder {
public:
    // Creates a fresh staging folder (mode 0700) in `gameDir`; throws ExtractError when it
    // cannot. Folders of other runs are left alone.
    explicit StagingFolder(const std::filesystem::path& gameDir);
    // Removes the folder if Remove() was not called or failed; errors are dropped here.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Removes the folder and everything left in it; answers false, with the reason in `why`,
    // when something of it stays on disk.
    bool Remove(std::string& why);

private:
    std::filesystem::path path_;
    bool removed_ = false;
};

// Removes the staging folders that crashed runs left in `gameDir` (never through a link). Only
// the run that holds the folder's run lock may call it: another run's folder may be in use.
void RemoveStagingLeftovers(const std::filesystem::path& gameDir);

// Removes `path` and everything under it, first making each folder in it writable for its
// owner (a folder made read-only by an archive could not be emptied). Links are removed, never
// followed. Answers false, with the reason in `why`, when something stays.
bool RemoveTree(const std::filesystem::path& path, std::string& why);
