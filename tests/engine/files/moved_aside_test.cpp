// The running program's own file replaced by its new version: on Windows, which will not
// replace or remove the file of a running program, it is moved aside to one of the launcher's
// own names first and put back when the new one cannot take its place; the copies go at a later
// start, those still running stay. On Linux the file is replaced in place, as any other.
#include "files/moved_aside.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/utf8_path.h"
#include "files/file_move.h"
#include "files/launcher_names.h"
#include "platform/running_program.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The names in `folder` that are copies moved aside.
std::vector<fs::path> MovedAside(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (Utf8FromPath(entry.path().filename()).rfind(kMovedAsidePrefix, 0) == 0)
            found.push_back(entry.path());
    return found;
}

}  // namespace

TEST(RunningProgramFile, IsTheSameFileUnderAnyNameOfItAndNeverACopy) {
    const fs::path self = RunningProgramFile();
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(IsRunningProgramFile(self));
    TempDir dir;
    fs::copy_file(self, dir / "copy.exe");
    EXPECT_FALSE(IsRunningProgramFile(dir / "copy.exe"));
    EXPECT_FALSE(IsRunningProgramFile(dir / "missing.exe"));
    EXPECT_FALSE(IsRunningProgramFile(dir.path()));
#ifdef _WIN32
    // The same file by another case of its name and through "..": NTFS names are one file.
    std::wstring upper = self.native();
    std::transform(upper.begin(), upper.end(), upper.begin(), std::towupper);
    EXPECT_TRUE(IsRunningProgramFile(upper));
    EXPECT_TRUE(IsRunningProgramFile(self.parent_path() / ".." / self.parent_path().filename() /
                                     self.filename()));
#else
    // A link to it is a name of its own: a rename replaces the link, never the program.
    fs::create_symlink(self, dir / "link");
    EXPECT_FALSE(IsRunningProgramFile(dir / "link"));
#endif
}

TEST(MovingAside, TheNewFileTakesTheNameAndTheOldOneWaitsUnderAnOwnName) {
    TempDir game;
    WriteFile(game / "zorv-update.exe", "old program");
    WriteFile(game / "staged", "new program");
    // A copy of an earlier run under the first free name is never replaced.
    const fs::path earlier = MoveAside(game / "zorv-update.exe");
    WriteFile(game / "zorv-update.exe", "old program");

    const fs::path aside =
        MoveIntoPlaceMovingAside(game / "staged", game / "zorv-update.exe", 0755);
    EXPECT_EQ(ReadFile(game / "zorv-update.exe"), "new program");
    EXPECT_FALSE(fs::exists(game / "staged"));
    EXPECT_EQ(aside.parent_path(), game.path());
    EXPECT_EQ(Utf8FromPath(aside.filename()).find(kMovedAsidePrefix), 0u);
    EXPECT_NE(Utf8FromPath(aside.filename()).find("-1-zorv-update.exe"), std::string::npos);
    EXPECT_NE(aside, earlier);
    EXPECT_EQ(ReadFile(aside), "old program");
    EXPECT_EQ(ReadFile(earlier), "old program");
    // No archive or manifest can name it, in any case.
    EXPECT_TRUE(IsLauncherName(Utf8FromPath(aside.filename())));
    EXPECT_TRUE(IsLauncherName("bin/" + Utf8FromPath(aside.filename())));
    std::string upper = Utf8FromPath(aside.filename());
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(IsLauncherName(upper));

    // At the next start both go; nothing else does.
    WriteFile(game / "zorv-old-not-ours", "player's");
    fs::create_directories(game / "sub");
    WriteFile(game / "sub" / (std::string(kMovedAsidePrefix) + "1-0"), "not at the top");
    EXPECT_TRUE(RemoveMovedAsideCopies(game.path()).empty());
    EXPECT_TRUE(MovedAside(game.path()).empty());
    EXPECT_EQ(ReadFile(game / "zorv-update.exe"), "new program");
    EXPECT_TRUE(fs::exists(game / "zorv-old-not-ours"));
    EXPECT_TRUE(fs::exists(game / "sub" / (std::string(kMovedAsidePrefix) + "1-0")));
}

TEST(MovingAside, WhenTheNewFileCannotTakeTheNameTheOldOneIsPutBack) {
    TempDir game;
    WriteFile(game / "zorv-update.exe", "old program");
    EXPECT_THROW(MoveIntoPlaceMovingAside(game / "missing", game / "zorv-update.exe", 0755),
                 ExtractError);
    EXPECT_EQ(ReadFile(game / "zorv-update.exe"), "old program");
    EXPECT_TRUE(MovedAside(game.path()).empty());
}

TEST(MovingAside, ACopyWhoseNameIsFreeAgainIsPutBackInsteadOfRemoved) {
    TempDir game;
    // A run that ended between the two moves: the program's only file is the copy.
    WriteFile(game / "zorv-launcher.exe", "the only launcher");
    const fs::path aside = MoveAside(game / "zorv-launcher.exe");
    EXPECT_FALSE(fs::exists(game / "zorv-launcher.exe"));
    const std::string prefix = kMovedAsidePrefix;
    struct Copy {
        std::string name;
        std::string original;  // created beside it when not empty
    };
    const Copy copies[] = {
        {prefix + "3-1-zorv-update.exe", "zorv-update.exe"},  // replaced: it goes
        {prefix + "3-2-.zorv-manifest", ""},  // never one of the launcher's own names
        {prefix + "x-0-client.exe", ""},      // not a name this system gives
        {prefix + "3-3-", ""},
    };
    for (const Copy& c : copies) {
        WriteFile(game / c.name, "old copy");
        if (!c.original.empty()) WriteFile(game / c.original, "new");
    }
    const std::vector<std::string> lines = RemoveMovedAsideCopies(game.path());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], Utf8FromPath(aside.filename()) + ": put back as zorv-launcher.exe");
    EXPECT_EQ(ReadFile(game / "zorv-launcher.exe"), "the only launcher");
    EXPECT_EQ(ReadFile(game / "zorv-update.exe"), "new");
    EXPECT_FALSE(fs::exists(game / ".zorv-manifest"));
    EXPECT_FALSE(fs::exists(game / "client.exe"));
    EXPECT_TRUE(MovedAside(game.path()).empty());
}

TEST(MovingAside, ACopyThatCannotBeRemovedStaysForALaterStartAndIsNamed) {
    TempDir game;
    // A folder under the name stands for a copy that cannot go (on Windows, one still running).
    const std::string name = std::string(kMovedAsidePrefix) + "7-0";
    fs::create_directories(game / name / "inside");
    WriteFile(game / (std::string(kMovedAsidePrefix) + "7-1"), "gone");
    const std::vector<std::string> kept = RemoveMovedAsideCopies(game.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].rfind(name + ": ", 0), 0u) << kept[0];
    EXPECT_TRUE(fs::exists(game / name / "inside"));
    EXPECT_EQ(MovedAside(game.path()).size(), 1u);
}

// The running test program's own file replaced by a copy of itself, as an update replaces the
// launcher: on Windows the old file is moved aside and, still running, stays at the removal; on
// Linux the copy takes its name at once and nothing is moved aside.
TEST(MovingAside, TheRunningProgramIsMovedAsideOnlyWhereTheSystemPinsIt) {
    const fs::path self = RunningProgramFile();
    ASSERT_FALSE(self.empty());
    ASSERT_TRUE(IsRunningProgramFile(self));
    const fs::path folder = self.parent_path();
    RemoveMovedAsideCopies(folder);  // an earlier run's copy, ended since
    const std::size_t before = MovedAside(folder).size();
    const fs::path staged = folder / ".zorv-new-moved-aside-test";
    fs::copy_file(self, staged, fs::copy_options::overwrite_existing);
    const auto size = fs::file_size(staged);
    MoveFileIntoPlace(staged, self, 0755);
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_FALSE(IsRunningProgramFile(self));  // the copy holds the name now
    EXPECT_EQ(fs::file_size(self), size);
    const std::vector<std::string> kept = RemoveMovedAsideCopies(folder);
    const std::vector<fs::path> aside = MovedAside(folder);
    if (kRunningProgramPinned) {
        EXPECT_EQ(aside.size(), before + 1);
        EXPECT_EQ(kept.size(), aside.size());
        EXPECT_TRUE(std::any_of(aside.begin(), aside.end(), IsRunningProgramFile));
    } else {
        EXPECT_TRUE(kept.empty());
        EXPECT_TRUE(aside.empty());
    }
}
