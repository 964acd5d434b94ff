/*
 * Keeps downloads in one folder under the game directory and names the resume record beside each
 * partial file. EnsureDownloadFolder has to succeed before a file can be created there;
 * RemoveDownloadFolderIfEmpty is the matching clean-up.
 */
#include "download/download_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "base/utf8_path.h"
#include "files/path_inside.h"

std::filesystem::path DownloadFolder(const std::filesystem::path& gameDir) {
    return gameDir / kDownloadFolderName;
}

std::filesystem::path EnsureDownloadFolder(const std::filesystem::path& gameDir) {
    const std::filesystem::path folder = DownloadFolder(gameDir);
    // EEXIST passes, since the folder may remain from an earlier run; what holds the name is
    // checked next.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw FileError(std::string(kDownloadFolderName) + ": " + std::strerror(errno));
    struct stat st {};
    // lstat does not follow a symbolic link, so a link fails the S_ISDIR test even when it leads
    // to a directory.
    if (::lstat(folder.c_str(), &st) != 0)
        throw FileError(std::string(kDownloadFolderName) + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        throw FileError(std::string(kDownloadFolderName) + ": " + std::strerror(ENOTDIR));
    // Only the player reads what is being downloaded.
    if ((st.st_mode & 07777) != 0700) ::chmod(folder.c_str(), 0700);
    return folder;
}

std::filesystem::path DownloadedArchivePath(const std::filesystem::path& gameDir,
                                            const std::string& fileName) {
    return PathInside(DownloadFolder(gameDir), fileName);
}

std::filesystem::path ResumeRecordPath(const std::filesystem::path& partialFile) {
    std::filesystem::path record = partialFile;
    // Appends to the name itself, where /= would add a path component: "a.7z" becomes
    // "a.7z.zorv-resume".
    record += ".zorv-resume";
    return record;
}

void RemoveDownloadFolderIfEmpty(const std::filesystem::path& gameDir) {
    ::rmdir(DownloadFolder(gameDir).c_str());  // fails, harmlessly, while anything is left
}
