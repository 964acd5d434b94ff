// Whether the launcher can install an archive: it is installed, with the launcher's own
// extraction, into an empty temporary game folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ArchiveCheck {
    bool installable = false;
    std::string why;  // the extractor's reason when it is not
    // The checksum of each asked-for file as installed, or nothing when the archive lacks it.
    std::map<std::string, std::optional<std::uint32_t>> checksums;
};

// Installs `archive` into a scratch folder and takes the checksums of `files` (relative paths,
// `\` or `/`) from what it installed.
ArchiveCheck CheckArchive(const std::filesystem::path& archive,
                          const std::vector<std::string>& files);
