// What an archive would install, read whole without writing anything: for a publisher's check
// of a site, which must know that the launcher can install an archive and what each file
// holds, but needs none of the files themselves.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

// Checks the entry list as an install does (ExtractArchive's first part) and decodes every file
// against its CRC-32, on every core; answers each file's normal name with that CRC. Throws
// ExtractError when an install would refuse the archive; answers nothing when our own reader
// does not decode it (an install, which reads it with libarchive then, tells).
std::optional<std::map<std::string, std::uint32_t>> ProbeArchive(
    const std::filesystem::path& archive, const std::atomic<bool>* stop = nullptr);
