#include "files/entry_names.h"

#include <sys/stat.h>

#include <cctype>
#include <string_view>

bool NormaliseEntryName(const std::string& raw, std::string& normal, std::string& why) {
    normal.clear();
    if (raw.find('\0') != std::string::npos) {
        why = "the name holds a NUL byte";
        return false;
    }
    if (!raw.empty() && (raw[0] == '/' || raw[0] == '\\')) {
        why = "absolute path";
        return false;
    }
    std::size_t start = 0;
    while (start <= raw.size()) {
        std::size_t end = raw.find_first_of("/\\", start);
        if (end == std::string::npos) end = raw.size();
        const std::string_view part(raw.data() + start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            why = "path leads out of the folder";
            return false;
        }
        if (part.size() > kMaxNameComponent) {
            why = "a name in the path is longer than 255 bytes";
            return false;
        }
        if (!normal.empty()) normal += '/';
        normal += part;
        if (normal.size() > kMaxEntryPath) {
            why = "the path is longer than 4095 bytes";
            return false;
        }
    }
    if (normal.empty()) {
        why = "an entry has no name";
        return false;
    }
    // A drive letter, also behind "." components ("./C:\\x"): the same answer for the name and
    // for its normal form.
    if (normal.size() >= 2 && normal[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(normal[0]))) {
        normal.clear();
        why = "absolute path";
        return false;
    }
    return true;
}

bool EntrySetChecker::Add(const std::string& normal, bool directory, std::string& why) {
    if (const auto found = entries_.find(normal); found != entries_.end()) {
        if (found->second == directory)
            why = "stored twice in the archive";
        else
            why = "stored both as a file and as a folder";
        return false;
    }
    if (!directory && parents_.count(normal)) {
        why = "stored both as a file and as a folder";
        return false;
    }
    // Every folder on the way must not be a file of this archive.
    for (std::size_t slash = normal.find('/'); slash != std::string::npos;
         slash = normal.find('/', slash + 1)) {
        const std::string_view parent(normal.data(), slash);
        if (const auto found = entries_.find(parent); found != entries_.end() && !found->second) {
            why = std::string(parent) + " is a file of the archive, not a folder";
            return false;
        }
    }
    for (std::size_t slash = normal.find('/'); slash != std::string::npos;
         slash = normal.find('/', slash + 1))
        parents_.emplace(normal, 0, slash);
    entries_.emplace(normal, directory);
    return true;
}

mode_t ModeForNewFile(bool hasUnixMode, mode_t archiveMode) {
    if (!hasUnixMode) return 0644;
    return archiveMode & 0755;
}

mode_t ModeForNewFolder(bool hasUnixMode, mode_t archiveMode) {
    if (!hasUnixMode) return 0755;
    mode_t mode = (archiveMode & 0755) | S_IRWXU;
    if (mode & S_IRGRP) mode |= S_IXGRP;
    if (mode & S_IROTH) mode |= S_IXOTH;
    return mode;
}
