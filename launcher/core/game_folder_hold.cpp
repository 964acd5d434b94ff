#include "game_folder_hold.h"

#include "files/moved_aside.h"
#include "files/run_lock.h"
#include "run_log.h"

std::shared_ptr<void> HoldGameFolder(const std::filesystem::path& gameDir, std::string& why) {
    bool heldElsewhere = false;
    std::unique_ptr<RunLock> lock = RunLock::TryAcquire(gameDir, why, &heldElsewhere);
    if (lock) {
        // The launcher of before, moved aside when it updated itself, has ended by now.
        for (const std::string& line : RemoveMovedAsideCopies(gameDir))
            RunLog::Write("bản cũ của chương trình: " + line);
        return std::shared_ptr<void>(std::move(lock));
    }
    if (heldElsewhere) return nullptr;
    // A folder the lock file cannot be made in (read only, say) can still start an up-to-date
    // game; an update would fail on its files anyway and say so.
    RunLog::Write("không khóa được thư mục game: " + why);
    return std::make_shared<int>(0);
}
