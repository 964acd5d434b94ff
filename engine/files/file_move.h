// Moves one staged file to its place in the game folder, replacing what is there in one step.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace status {
// A file of the move that another program holds (the game still running, an antivirus): the
// failure's own text, as strerror() would give it.
inline constexpr const char* kFileInUse =
    "tập tin đang được một chương trình khác sử dụng (game đang chạy?), vui lòng đóng chương "
    "trình đó rồi thử lại";
}  // namespace status

// Renames `source` onto `target` (the file at `target`, if any, is replaced atomically). When
// the two lie on different file systems, copies `source` into a fresh temporary file created
// exclusively in the target's folder (never through a link planted there), gives it `mode`, and
// renames that onto `target`. Throws ExtractError whose text is the failure's own (strerror),
// or status::kFileInUse when another program held one of the files for longer than the move
// waits (EBUSY). On Windows, a `target` that is the running program's own file (the launcher or
// zorv-update updating itself), which the system will not replace, is moved aside first
// (MoveIntoPlaceMovingAside).
void MoveFileIntoPlace(const std::filesystem::path& source, const std::filesystem::path& target,
                       mode_t mode);

// As MoveFileIntoPlace, with the file at `target` first renamed aside (MoveAside) and, when
// `source` cannot then take its place, renamed back before the failure is thrown: the old file
// is never lost. Answers where the old file now is, for RemoveMovedAsideCopies at a later start.
std::filesystem::path MoveIntoPlaceMovingAside(const std::filesystem::path& source,
                                               const std::filesystem::path& target, mode_t mode);
