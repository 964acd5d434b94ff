// Paths as the system takes them whole, however long. Windows refuses a path of 260 characters
// or more (less for a folder) unless it is given in its long form: absolute, with backslashes
// only, behind "\\?\" ("\\?\UNC\server\share\..." for a network path). The engine's POSIX file
// calls on Windows (windows/posix_calls.h) give every path that form when it needs it; these
// are for what is not one of them. On Linux, where no such limit exists, paths pass as they are.
#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

// `path` in the form the system takes whole: on Windows its long form when the whole path (a
// relative one measured from the current folder) reaches the classic limit, else `path` as it
// is; on Linux always `path` as it is.
std::filesystem::path SystemPath(const std::filesystem::path& path);

// The names in `folder` (never "." or ".."), read with the system's own calls on the folder's
// long form, so that folders deeper than the classic limit are read whole (the C runtime's
// folder reading, under std::filesystem on Windows, stops there). Answers 0 or an errno value;
// on an error, `names` holds what was read before it.
int FolderNames(const std::filesystem::path& folder, std::vector<std::filesystem::path>& names);

// Creates `folder` and the folders above it that are missing, as
// std::filesystem::create_directories does, on the long form of each. Answers 0 (also when the
// folder is there) or an errno value (ENOTDIR: a file is in the way).
int CreateFolders(const std::filesystem::path& folder);

// `path` absolute with every link resolved, as std::filesystem::canonical answers it; on Windows
// from the system's own final path of the folder, in its everyday form ("C:\...",
// "\\server\share\..."), since the C++ library's own cannot take a network path or a long one.
std::filesystem::path RealPath(const std::filesystem::path& path, std::error_code& ec);
