// Writes 7z archives whose entries 7-Zip itself would never store (names leading out of the
// folder, absolute names, links), to test that extraction refuses them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct RawEntry {
    std::string name;
    std::string content = {};     // for a file
    std::string linkTarget = {};  // not empty: a symbolic link
};

void WriteRaw7z(const std::filesystem::path& archive, const std::vector<RawEntry>& entries);
