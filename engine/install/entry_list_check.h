// Checks the entry list of an archive before anything of it is written: every name in its
// normal form, nothing but files and folders, no clash between entries, no name that the
// launcher keeps for itself. Any archive reader feeds it the same way.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/entry_names.h"

enum class ListedKind { File, Folder, Link, Other };

// One entry as an archive reader reports it.
struct ListedEntry {
    std::string rawName;
    ListedKind kind = ListedKind::File;
    bool encrypted = false;
    std::uint64_t size = 0;         // the size the archive declares
    bool hasUnixMode = false;       // the archive stores Unix permission bits for it
    mode_t mode = 0;                // those bits, when it does
    std::optional<timespec> mtime;  // the time the archive stores for it
};

// An entry that passed the checks.
struct PlannedEntry {
    std::string name;  // normal form, relative to the game folder
    bool directory = false;
    std::uint64_t size = 0;
    mode_t newFileMode = 0644;      // for a file that replaces nothing
    mode_t newFolderMode = 0755;    // for a folder that is not there yet (always owner-writable)
    std::optional<timespec> mtime;  // for a folder: set once its files are in place
};

class EntryListCheck {
public:
    EntryListCheck();

    // Adds the next entry; throws ExtractError naming the entry when it may not be installed.
    const PlannedEntry& Add(const ListedEntry& entry);

    const std::vector<PlannedEntry>& entries() const { return entries_; }
    std::uint64_t totalBytes() const { return totalBytes_; }

private:
    EntrySetChecker names_;
    std::vector<PlannedEntry> entries_;
    std::uint64_t totalBytes_ = 0;
    mode_t umask_ = 022;  // taken off every new mode, as for any file the process creates
};
