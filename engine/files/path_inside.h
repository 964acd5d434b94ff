// Joining a name that a server gave (an archive's, an entry's, a manifest's) onto a folder of the
// game, so that the path made stays inside that folder on every system.
#pragma once

#include <filesystem>
#include <string>

// `folder` / `relative`, where `relative` is a name in normal form (NormaliseEntryName gives it
// back unchanged: '/' between components, no "..", no drive, no '\', no ':'). Throws FileError
// naming it otherwise, or when the system reads the joined path as anything other than `folder`
// followed by those components (a root, a drive or a parent that only it sees in the name).
std::filesystem::path PathInside(const std::filesystem::path& folder, const std::string& relative);
