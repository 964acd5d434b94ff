// One run per game folder: a launcher or zorv-update holds an advisory lock on a file in the
// folder for its whole life, so that two runs never download, stage or install over each other.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

inline constexpr const char* kRunLockFileName = ".zorv-lock";

namespace status {
inline constexpr const char* kFolderInUse =
    "Một chương trình cập nhật khác đang chạy trên thư mục game này";
}  // namespace status

class RunLock {
public:
    // Takes the lock of `gameDir` (flock on "<gameDir>/.zorv-lock", never through a link; the
    // descriptor is not passed on to the client or any other program started later). Null when
    // another run holds it (then `heldElsewhere`, when given, is set to true and `why` is
    // status::kFolderInUse) or when the lock file cannot be opened (`why` says why). Once it
    // holds the lock it removes the staging folders that crashed runs left in the folder (never
    // the download folder, whose partial archives a later run resumes).
    static std::unique_ptr<RunLock> TryAcquire(const std::filesystem::path& gameDir,
                                               std::string& why, bool* heldElsewhere = nullptr);

    // Releases the lock (the file stays: removing it would let a third run lock a new file
    // while a second one still holds the old).
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    explicit RunLock(int fd) : fd_(fd) {}
    int fd_;
};
