/*
 * Makes a uniquely named folder for one run and deletes whole trees, both that folder and those
 * left by earlier runs. Remove reports what stopped it and leaves the destructor to try again;
 * after a success neither touches the disk any more. The deleting is done by RemoveTree, which
 * empties a folder before removing it and goes on past a failed entry to the ones beside it.
 */
#include "files/staging_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "base/utf8_path.h"
#include "platform/long_paths.h"

namespace fs = std::filesystem;

StagingFolder::StagingFolder(const fs::path& gameDir) {
    std::string tmpl = Utf8FromPath(gameDir / (std::string(kStagingPrefix) + "XXXXXX"));
    if (!::mkdtemp(tmpl.data()))
        throw ExtractError(std::string("cannot create a folder in the game folder: ") +
                           std::strerror(errno));
    // mkdtemp has written the chosen name over the X's in `tmpl`, so the path can be taken only
    // now.
    path_ = PathFromUtf8(tmpl);
}

StagingFolder::~StagingFolder() {
    if (removed_) return;
    std::string ignored;
    RemoveTree(path_, ignored);
}

bool StagingFolder::Remove(std::string& why) {
    if (removed_) return true;
    if (!RemoveTree(path_, why)) {
        why = Utf8FromPath(path_.filename()) + ": " + why;
        return false;
    }
    removed_ = true;
    return true;
}

// `why` should come in empty: the first failure is kept, and each level puts the entry's name in
// front, as in "a: b: Permission denied".
bool RemoveTree(const fs::path& path, std::string& why) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        // A read-only folder cannot be emptied: make it writable for its owner first. chmod on
        // a path that lstat called a folder could meet a link swapped in since: open it without
        // following links and change the open folder instead.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            // Adds the owner's bits and keeps the others: 0555 becomes 0755.
            if ((st.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
            ::close(fd);
        }
        std::vector<fs::path> names;
        const int err = FolderNames(path, names);  // whole, however deep the folder lies
        for (const fs::path& name : names) {
            std::string inner;
            if (!RemoveTree(path / name, inner) && why.empty())
                why = Utf8FromPath(name) + ": " + inner;
        }
        if (err && why.empty()) why = std::strerror(err);
    }
    // A folder that still holds something fails here, and `why` keeps the deeper cause found
    // above.
    if (::remove(path.c_str()) != 0) {
        if (why.empty()) why = std::strerror(errno);
        return false;
    }
    return true;
}

void RemoveStagingLeftovers(const fs::path& gameDir) {
    std::vector<fs::path> names;
    FolderNames(gameDir, names);
    for (const fs::path& name : names) {
        if (Utf8FromPath(name).rfind(kStagingPrefix, 0) != 0) continue;
        struct stat st {};
        const fs::path path = gameDir / name;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;  // real folders
        std::string ignored;
        RemoveTree(path, ignored);
    }
}
