// What an update removes of the files and folders the previous version had and the new one
// drops: the publisher's files and the folders left empty, never a link the player put there
// (nor what it leads to), never a folder that still holds the player's own files.
#include <unistd.h>

#include "two_version_site.h"

namespace fs = std::filesystem;

namespace {

class DroppedRemoval : public TwoVersionSite {
protected:
    void SetUp() override {
        v1 = {{"keep.txt", {"một\n"}},
              {"gone.txt", {"bỏ\n"}},
              {"olddir/a.txt", {"cũ\n"}},
              {"olddir/sub/b.txt", {"cũ hơn\n"}}};
        v2 = {{"keep.txt", {"hai\n"}}};
        PublishVersions();
    }
};

TEST_F(DroppedRemoval, LinksThePlayerPutThereStayAndSoDoesWhatTheyLeadTo) {
    const fs::path elsewhere = work / "elsewhere";
    enum class Leads { ToFolder, ToFile, Nowhere };
    struct Case {
        const char* name;
        const char* path;  // a dropped name the player made a link of
        Leads leads;
    };
    const Case cases[] = {
        {"a link in place of a dropped folder", "olddir", Leads::ToFolder},
        {"a link in place of a dropped file", "gone.txt", Leads::ToFile},
        {"a link in place of a dropped folder's folder", "olddir/sub", Leads::ToFolder},
        {"a link to nothing in place of a dropped file", "gone.txt", Leads::Nowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game);
        fs::remove_all(elsewhere);
        WriteTree(game, v1);
        // What the link leads to: the player's own files, outside the folder.
        WriteFile(elsewhere / "a.txt", "của tôi\n");
        WriteFile(elsewhere / "sub/b.txt", "của tôi nữa\n");
        const fs::path target = c.leads == Leads::ToFolder ? elsewhere
                                : c.leads == Leads::ToFile ? elsewhere / "a.txt"
                                                           : elsewhere / "missing";
        fs::remove_all(game / c.path);
        fs::create_symlink(target, game / c.path);
        const auto before = Contents(elsewhere);

        const Applied run = Apply(true);
        ASSERT_TRUE(run.done) << run.error;
        ExpectVersion2();
        EXPECT_TRUE(fs::is_symlink(game / c.path));
        EXPECT_EQ(fs::read_symlink(game / c.path), target);
        EXPECT_EQ(Contents(elsewhere), before);
        // The publisher's files beside the link are gone.
        for (const char* other : {"gone.txt", "olddir/a.txt"})
            if (std::string(c.path) != other && std::string(other).rfind(c.path, 0) != 0) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(game / other))) << other;
            }
    }
}

TEST_F(DroppedRemoval, FolderThatStillHoldsThePlayersFileStaysWithOnlyThatFile) {
    WriteTree(game, v1);
    WriteFile(game / "olddir/sub/mine.txt", "của tôi\n");
    const Applied run = Apply(true);
    ASSERT_TRUE(run.done) << run.error;
    ExpectVersion2();
    EXPECT_FALSE(fs::exists(game / "gone.txt"));
    EXPECT_FALSE(fs::exists(game / "olddir/a.txt"));
    EXPECT_FALSE(fs::exists(game / "olddir/sub/b.txt"));
    EXPECT_EQ(ReadFile(game / "olddir/sub/mine.txt"), "của tôi\n");
}

}  // namespace
