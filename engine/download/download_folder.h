// The private folder inside the game folder that archives are downloaded into: never under a
// game file's name, and with their partial files and resume records beside them.
#pragma once

#include <filesystem>
#include <string>

inline constexpr const char* kDownloadFolderName = ".zorv-downloads";

// "<game>/.zorv-downloads".
std::filesystem::path DownloadFolder(const std::filesystem::path& gameDir);

// Creates the download folder (mode 0700) when it is missing and answers it. Refuses (throws
// FileError) a download folder that is a link or no folder.
std::filesystem::path EnsureDownloadFolder(const std::filesystem::path& gameDir);

// The local path of archive `fileName` (a plain file name, see LocalArchiveName) in the
// download folder.
std::filesystem::path DownloadedArchivePath(const std::filesystem::path& gameDir,
                                            const std::string& fileName);

// The resume record kept beside a partial file.
std::filesystem::path ResumeRecordPath(const std::filesystem::path& partialFile);

// Removes the download folder when nothing is left in it.
void RemoveDownloadFolderIfEmpty(const std::filesystem::path& gameDir);
