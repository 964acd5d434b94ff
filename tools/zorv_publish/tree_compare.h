// What a new game folder adds or changes against the old one, compared by size and checksum.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct TreeChange {
    std::vector<std::string> entries;   // new folders and new or changed files, in path order
    std::vector<std::string> gone;      // in the old folder only: a patch cannot delete them
    std::vector<std::string> modeOnly;  // same bytes, other permissions: kept by the installer
    std::uint64_t bytes = 0;            // size of the files in `entries`
};

// Compares `newDir` with `oldDir`. Throws PublishError for what a patch cannot carry: links and
// special files in the new folder, a file that became a folder or the other way round.
TreeChange CompareTrees(const std::filesystem::path& oldDir, const std::filesystem::path& newDir);
