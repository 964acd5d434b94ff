// Entry paths well beyond the classic 260 characters of Windows, in game folders named the ways
// a player can give one (absolute, relative to the current folder, and on Windows a network
// path): the archive installs, game.ver advances, and no staging folder is left; a crashed
// run's staging folder holding such paths, a read-only file among them, is cleared when the
// next run takes the folder.
#include <filesystem>
#include <optional>
#include <string>

#include "base/utf8_path.h"
#include "files/run_lock.h"
#include "files/staging_folder.h"
#include "flow/update_worker.h"
#include "update_fixture.h"

namespace fs = std::filesystem;

namespace {

// Six folders of 60 characters, Vietnamese letters among them, and a file: about 400
// characters below the game folder, each name well under the 255 a component may have.
std::string DeepEntry() {
    std::string path = "data";
    for (int i = 0; i < 6; ++i)
        path += "/" + std::string(56, static_cast<char>('a' + i)) + "Tệp" + std::to_string(i);
    return path + "/cuối cùng.txt";
}

std::vector<std::string> StagingFolders(const fs::path& gameDir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(gameDir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kStagingPrefix, 0) == 0) found.push_back(name);
    }
    return found;
}

// Sets the current folder for the life of the object.
struct CurrentFolder {
    fs::path before = fs::current_path();
    explicit CurrentFolder(const fs::path& to) { fs::current_path(to); }
    ~CurrentFolder() { fs::current_path(before); }
};

#ifdef _WIN32
// The game folder as a network path to this machine (\\localhost\c$\..., the share Windows
// gives every drive; scripts/test-windows.sh makes the same shares under Wine).
std::optional<fs::path> NetworkPath(const fs::path& local) {
    const std::wstring text = local.wstring();
    if (text.size() < 3 || text[1] != L':') return std::nullopt;
    const fs::path share = std::wstring(L"\\\\localhost\\") + text[0] + L"$";
    std::error_code ec;
    if (!fs::is_directory(share, ec)) return std::nullopt;
    return share / text.substr(3);
}
#endif

struct LongPaths : UpdateFixture {};

}  // namespace

TEST_F(LongPaths, InstallInEveryFormOfGameFolder) {
    const std::string entry = DeepEntry();
    ASSERT_GT((game.path() / PathFromUtf8(entry)).native().size(), 400u);
    MakeArchive("long.7z", {{entry, "deep content"}, {"data/near.txt", "near"}});
    // A game folder that itself nears the limit: its staging folder, its download folder and
    // the archive in it pass the 248 characters a folder may have in the classic form. (Not
    // further: Wine's GetFinalPathNameByHandleW, which the calls inside an open folder rely on,
    // stops at 260 characters; Windows' own does not.)
    const fs::path deepGame = game / std::string(230 - game.path().native().size(), 'g');
    WriteFile(game / kItemTablePath, "item");
    WriteFile(deepGame / kItemTablePath, "item");
    SetLists(OneServer("item"), "", "\"long.7z\"");
    struct Form {
        const char* what;
        fs::path gameDir;  // as the run is given it
        fs::path local;    // the same folder, as the test reads it
        std::optional<fs::path> currentFolder;
    };
    std::vector<Form> forms = {
        {"absolute", game.path(), game.path(), std::nullopt},
        {"relative to the current folder", game.path().filename(), game.path(),
         game.path().parent_path()},
        {"itself near the limit", deepGame, deepGame, std::nullopt},
    };
#ifdef _WIN32
    if (const auto network = NetworkPath(game.path()))
        forms.push_back({"a network path", *network, game.path(), std::nullopt});
    else
        ADD_FAILURE()
            << "no share \\\\localhost\\c$ for the network path (scripts/test-windows.sh)";
#endif
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        std::string why;
        ASSERT_TRUE(RemoveTree(form.local / "data", why)) << why;
        WriteFile(form.local / "game.ver", "0");
        std::optional<CurrentFolder> cwd;
        if (form.currentFolder) cwd.emplace(*form.currentFolder);
        UpdateContext ctx = Context();
        ctx.gameDir = form.gameDir;
        EXPECT_EQ(UpdateThreadProc(ctx), FlowResult::UpToDate) << ui.LastStatus();
        cwd.reset();
        EXPECT_EQ(ReadFile(form.local / "game.ver"), "1");
        EXPECT_EQ(ReadFile(form.local / PathFromUtf8(entry)), "deep content");
        EXPECT_EQ(ReadFile(form.local / "data/near.txt"), "near");
        EXPECT_TRUE(StagingFolders(form.local).empty());
        EXPECT_FALSE(fs::exists(form.local / ".zorv-downloads"));
    }
}

// An archive our own reader leaves to libarchive (BZip2) installs as deep, names outside ASCII
// included (on Windows, libarchive's narrow names are in the ANSI code page).
TEST_F(LongPaths, InstallThroughLibarchive) {
    const std::string entry = DeepEntry();
    WriteFile(game / kItemTablePath, "item");
    MakeArchive("long.7z", {{entry, "deep content"}, {"data/Tệp.txt", "short"}}, "-m0=BZip2");
    SetLists(OneServer("item"), "", "\"long.7z\"");
    EXPECT_EQ(UpdateThreadProc(Context()), FlowResult::UpToDate) << ui.LastStatus();
    EXPECT_EQ(ReadFile(game / "game.ver"), "1");
    EXPECT_EQ(ReadFile(game / PathFromUtf8(entry)), "deep content");
    EXPECT_EQ(ReadFile(game / PathFromUtf8("data/Tệp.txt")), "short");
    EXPECT_TRUE(StagingFolders(game.path()).empty());
}

TEST_F(LongPaths, ACrashedRunsStagingFolderIsClearedAtTheNextStart) {
    const fs::path leftover = game / (std::string(kStagingPrefix) + "crash1");
    const fs::path deep = leftover / PathFromUtf8(DeepEntry());
    WriteFile(deep, "half written");
    WriteFile(deep.parent_path() / "read-only.txt", "kept read-only");
    fs::permissions(deep.parent_path() / "read-only.txt", fs::perms(0444));
    WriteFile(leftover / "near.txt", "near");
    WriteFile(game / "data/keep.txt", "the player's");

    std::string why;
    const auto lock = RunLock::TryAcquire(game.path(), why);
    ASSERT_TRUE(lock) << why;
    EXPECT_TRUE(StagingFolders(game.path()).empty());
    EXPECT_EQ(ReadFile(game / "data/keep.txt"), "the player's");
}
