// A running program's own file moved aside so that its new version can take its name (Windows
// will not replace or remove the file of a running program, but it renames it), and the copies
// removed at a later start, once nothing runs them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Copies moved aside are named "<prefix><process id>-<n>-<name>" in the folder of the file they
// were (without "-<name>" where the whole would be too long for a name).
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
// live. A copy whose own name is free (a run that ended between moving it aside and putting
// the new file in its place) is renamed back instead: it is the only file of that program. A
// copy that cannot be removed (still running: a launcher of before that has not ended) stays
// for a later start. Answers one line for each copy put back or left, for the caller's log.
std::vector<std::string> RemoveMovedAsideCopies(const std::filesystem::path& gameDir);
