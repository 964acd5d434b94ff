// The last part of an extraction: the staged entries are checked against the staging folder and
// the game folder, and only when everything that the moves need holds are they moved into place.
#pragma once

#include <atomic>
#include <filesystem>
#include <vector>

#include "install/entry_list_check.h"

// Throws ExtractError, changing nothing, when an entry cannot take its place in `gameDir`: a
// link or a file on the way, a folder where a file goes (or the other way round), or a folder
// in which the entry must be created or replaced that this process may not write.
void CheckPlaces(const std::filesystem::path& gameDir, const std::vector<PlannedEntry>& entries);

// Checks that `staging` holds every entry of `entries` whole (of its kind, with every declared
// byte), checks the places again (CheckPlaces), gives each staged file its permission bits (an
// existing file's own, else the entry's), and then, unless `stop` was raised by then, moves
// every entry into `gameDir`. Once the first file has moved, `stop` is no longer looked at: the
// archive is installed whole. Throws ExtractError; only a failure during the moves (a disk
// error, or the game folder changed under it) can leave part of the archive installed.
void InstallStaged(const std::filesystem::path& staging, const std::filesystem::path& gameDir,
                   const std::vector<PlannedEntry>& entries, const std::atomic<bool>* stop);
