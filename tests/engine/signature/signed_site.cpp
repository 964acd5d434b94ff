/*
 * Turns a folder into a map, so that its state before and after a run can be compared, and signs
 * site files from the bytes on disk at the time of the call.
 */
#include "signed_site.h"

#include <sys/stat.h>

FolderSnapshot SnapshotFolder(const std::filesystem::path& root,
                              const std::set<std::string>& ignore) {
    FolderSnapshot out;
    if (!std::filesystem::exists(root)) return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // Filled by lstat, which describes a link itself, so a file replaced by a link shows up.
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        if (ignore.count(name)) continue;
        std::string value = std::to_string(st.st_mode);
        if (entry.is_regular_file()) value += ":" + ReadFile(entry.path());
        out[name] = value;
    }
    return out;
}

void SignSiteFile(const SecretKey& key, const std::filesystem::path& launcher,
                  const std::string& path) {
    WriteFile(launcher / (path + ".sig"),
              SignFile(key, path, HashContent(ReadFile(launcher / path))));
}
