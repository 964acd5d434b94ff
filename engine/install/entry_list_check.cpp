#include "install/entry_list_check.h"

#include <sys/stat.h>

#include <limits>

#include "files/process_umask.h"
#include "install/archive_extract.h"

EntryListCheck::EntryListCheck() : umask_(ProcessUmask()) {}

const PlannedEntry& EntryListCheck::Add(const ListedEntry& entry) {
    PlannedEntry planned;
    std::string why;
    if (!NormaliseEntryName(entry.rawName, planned.name, why))
        throw ExtractError(entry.rawName + ": " + why);
    const std::string& name = planned.name;
    if (entry.encrypted) throw ExtractError(name + ": encrypted entries are not supported");
    if (entry.kind == ListedKind::Link || entry.kind == ListedKind::Other)
        throw ExtractError(name + ": links and special files are not installed");
    planned.directory = entry.kind == ListedKind::Folder;
    // A folder has no bytes to install: one that claims some would drop them.
    if (planned.directory && entry.size != 0)
        throw ExtractError(name + ": a folder entry holds data");
    if (!names_.Add(name, planned.directory, why)) throw ExtractError(name + ": " + why);
    planned.size = entry.size;
    planned.newFileMode = ModeForNewFile(entry.hasUnixMode, entry.mode) & ~umask_;
    // A new folder stays the owner's to enter and write, so the next patch can always put files
    // into it, whatever the umask says.
    if (planned.directory) {
        planned.newFolderMode =
            (ModeForNewFolder(entry.hasUnixMode, entry.mode) & ~umask_) | S_IRWXU;
        planned.mtime = entry.mtime;
    }
    if (totalBytes_ > std::numeric_limits<std::uint64_t>::max() - entry.size)
        throw ExtractError(name + ": the archive declares an impossible size");
    totalBytes_ += entry.size;
    entries_.push_back(std::move(planned));
    return entries_.back();
}
