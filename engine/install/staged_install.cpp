#include "install/staged_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "base/utf8_path.h"
#include "files/file_move.h"
#include "files/name_tree.h"
#include "files/path_inside.h"
#include "install/archive_extract.h"
#include "platform/long_paths.h"

namespace fs = std::filesystem;

namespace {

// Every folder on the way to `rel` inside `root` must be a real folder, never a link that
// could lead out of the game folder.
void CheckParents(const fs::path& root, const fs::path& rel) {
    fs::path at = root;
    for (auto it = rel.begin(); it != rel.end(); ++it) {
        if (std::next(it) == rel.end()) break;
        at /= *it;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) return;  // created fresh from here on
        if (S_ISLNK(st.st_mode))
            throw ExtractError(Utf8FromPath(rel) + ": refusing to write through a link");
        if (!S_ISDIR(st.st_mode))
            throw ExtractError(Utf8FromPath(rel) + ": " + Utf8FromPath(at.filename()) +
                               " is not a folder");
    }
}

void CheckPlace(const fs::path& gameDir, const PlannedEntry& entry) {
    const fs::path target = PathInside(gameDir, entry.name);
    CheckParents(gameDir, PathFromUtf8(entry.name));
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return;
    if (entry.directory && !S_ISDIR(st.st_mode))
        throw ExtractError(entry.name + ": a file stands where a folder goes");
    if (!entry.directory && S_ISDIR(st.st_mode))
        throw ExtractError(entry.name + ": a folder stands where a file goes");
    if (!entry.directory && !S_ISREG(st.st_mode))
        throw ExtractError(entry.name + ": something other than a file stands in its place");
}

// The folders in which the moves create or replace something must be writable by this process
// (root passes every such test, as it passes the moves).
class WriteAccess {
public:
    explicit WriteAccess(const fs::path& gameDir) : gameDir_(gameDir) {}

    void Check(const PlannedEntry& entry) {
        const fs::path target = gameDir_ / PathFromUtf8(entry.name);
        struct stat st {};
        const bool exists = ::lstat(target.c_str(), &st) == 0;
        if (entry.directory && exists) return;  // nothing to do for this one
        // The nearest folder that exists is where the first new name is made: found from the
        // game folder down (no link stands on the way, CheckPlace saw to that), one look per
        // folder and no copy of the path per folder, however deep the name.
        const fs::path rel = PathFromUtf8(entry.name);
        fs::path::string_type way = gameDir_.native();
        std::size_t found = way.size();
        bool all = true;  // every folder on the way is there
        for (auto it = rel.begin(); it != rel.end() && std::next(it) != rel.end(); ++it) {
            way += fs::path::preferred_separator;
            way += it->native();
            if (::access(way.c_str(), F_OK) != 0) {
                all = false;
                break;
            }
            found = way.size();
        }
        way.resize(found);
        CheckFolder(entry, fs::path(way));
        if (!entry.directory && exists && all) CheckSticky(entry, st);
    }

private:
    void CheckFolder(const PlannedEntry& entry, const fs::path& folder) {
        auto [it, fresh] = checked_.emplace(Utf8FromPath(folder), 0);
        if (fresh && ::access(folder.c_str(), W_OK | X_OK) != 0) it->second = errno;
        if (it->second != 0) {
            const std::string shown = folder == gameDir_
                                          ? "the game folder"
                                          : Utf8FromPath(fs::relative(folder, gameDir_));
            throw ExtractError(entry.name + ": " + shown + ": " + std::strerror(it->second));
        }
    }

    // In a folder with the sticky bit, only the owner of a file (or of the folder) replaces it.
    void CheckSticky(const PlannedEntry& entry, const struct stat& file) {
        const uid_t me = ::geteuid();
        if (me == 0 || file.st_uid == me) return;
        struct stat folder {};
        const fs::path parent = (gameDir_ / PathFromUtf8(entry.name)).parent_path();
        if (::stat(parent.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
            folder.st_uid != me)
            throw ExtractError(entry.name + ": " + std::strerror(EPERM));
    }

    fs::path gameDir_;
    std::map<std::string, int> checked_;  // folder -> errno of its check, 0 when writable
};

// The staged copy of `entry` must be there whole: a file with every declared byte, a folder.
void CheckStaged(const fs::path& staging, const PlannedEntry& entry) {
    struct stat st {};
    if (::lstat((staging / PathFromUtf8(entry.name)).c_str(), &st) != 0)
        throw ExtractError(entry.name + ": was not written: " + std::strerror(errno));
    if (entry.directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        throw ExtractError(entry.name + ": was not written as the archive stores it");
    if (!entry.directory && static_cast<std::uint64_t>(st.st_size) != entry.size)
        throw ExtractError(entry.name + ": " + std::to_string(st.st_size) + " of " +
                           std::to_string(entry.size) + " bytes were written");
}

// Staged folders must let files out, whatever mode the archive gave them.
void MakeOwnerWritable(const fs::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if ((st.st_mode & S_IRWXU) != S_IRWXU &&
        ::chmod(folder.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0)
        throw ExtractError(Utf8FromPath(folder.filename()) + ": " + std::strerror(errno));
}

// The bits a staged file takes: those of the file it replaces, else the entry's own.
mode_t FinalMode(const fs::path& target, const PlannedEntry& entry) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    return entry.newFileMode;
}

}  // namespace

void CheckPlaces(const fs::path& gameDir, const std::vector<PlannedEntry>& entries) {
    WriteAccess access(gameDir);
    for (const auto& e : entries) CheckPlace(gameDir, e);
    for (const auto& e : entries) access.Check(e);
}

void InstallStaged(const fs::path& staging, const fs::path& gameDir,
                   const std::vector<PlannedEntry>& entries, const std::atomic<bool>* stop) {
    // Every staged folder, named or implied, once however many names pass through it (a set of
    // their paths would grow with the depth of the names times their length).
    NameTree folders;
    for (const auto& e : entries) {
        CheckStaged(staging, e);
        NameTree::Node node = NameTree::kRoot;
        for (std::size_t start = 0;;) {
            const std::size_t end = e.name.find('/', start);
            if (end == std::string::npos && !e.directory) break;
            const std::string_view part = std::string_view(e.name).substr(start, end - start);
            NameTree::Node child = folders.Find(node, part);
            if (child == NameTree::kNone)
                child = folders.Add(node, part, part, NameTree::Kind::Folder);
            if (child == NameTree::kNone) throw ExtractError(e.name + ": too many folders");
            node = child;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    MakeOwnerWritable(staging);
    // Parents before what they hold.
    for (NameTree::Node f = NameTree::kRoot + 1; f < folders.Size(); ++f)
        MakeOwnerWritable(staging / PathFromUtf8(folders.Path(f)));
    CheckPlaces(gameDir, entries);
    std::vector<mode_t> modes;
    modes.reserve(entries.size());
    for (const auto& e : entries) {
        modes.push_back(e.directory ? 0 : FinalMode(gameDir / PathFromUtf8(e.name), e));
        if (!e.directory && ::chmod((staging / PathFromUtf8(e.name)).c_str(), modes.back()) != 0)
            throw ExtractError(e.name + ": " + std::strerror(errno));
    }

    // Folders that are not there yet take their own bits once everything is in place (a
    // folder may be created earlier, on the way to one of its files).
    std::vector<bool> newFolder(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        struct stat st {};
        newFolder[i] = entries[i].directory &&
                       ::lstat((gameDir / PathFromUtf8(entries[i].name)).c_str(), &st) != 0;
    }

    // The last moment to stop: from here on the archive is installed whole or the disk failed.
    if (stop && stop->load()) throw ExtractStopped();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PlannedEntry& e = entries[i];
        const fs::path target = PathInside(gameDir, e.name);
        CheckPlace(gameDir, e);  // again: the folder may have changed since the first look
        if (const int err = CreateFolders(e.directory ? target : target.parent_path()))
            throw ExtractError(e.name + ": " + std::strerror(err));
        if (e.directory) continue;
        try {
            MoveFileIntoPlace(PathInside(staging, e.name), target, modes[i]);
        } catch (const ExtractError& error) {
            throw ExtractError(e.name + ": " + error.what());
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (newFolder[i] && ::chmod((gameDir / PathFromUtf8(entries[i].name)).c_str(),
                                    entries[i].newFolderMode) != 0)
            throw ExtractError(entries[i].name + ": " + std::strerror(errno));
    }
    // Folder times last: every move into a folder changed its time.
    for (const PlannedEntry& e : entries) {
        if (!e.directory || !e.mtime) continue;
        const timespec times[2] = {*e.mtime, *e.mtime};
        if (::utimensat(AT_FDCWD, (gameDir / PathFromUtf8(e.name)).c_str(), times,
                        AT_SYMLINK_NOFOLLOW) != 0)
            throw ExtractError(e.name + ": " + std::strerror(errno));
    }
}
