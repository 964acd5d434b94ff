// A running program's own file moved aside so that its new version can take its name (Windows
// will not replace or remove the file of a running program, but it renames it), and the copies
// removed at a later start, once nothing runs them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Copies moved aside are named "<prefix><process id>-<n>" in the folder of the file they were.
// The name is one of the launcher's own (IsLauncherName): no archive, list or manifest can name
// it, and no check of the game's files looks at it.
inline constexpr const char* kMovedAsidePrefix = ".zorv-old-";

// Whether `path` is the running program's own file: the same file (inode or NTFS file index,
// and device), whatever case or form of its name is given. A link is never it.
bool IsRunningProgramFile(const std::filesystem::path& path);

// Renames the file at `path` to a free name under kMovedAsidePrefix in its folder and answers
// that name's path; throws ExtractError (the failure's own text) when it cannot.
std::filesystem::path MoveAside(const std::filesystem::path& path);

// Removes the copies moved aside at the top of `gameDir`, where the launcher and zorv-update
// live. A copy that cannot be removed (still running: a launcher of before that has not ended)
// stays for a later start: one line each, its name and why, for the caller's log.
std::vector<std::string> RemoveMovedAsideCopies(const std::filesystem::path& gameDir);
