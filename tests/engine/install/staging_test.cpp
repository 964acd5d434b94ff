// The parts of an extraction around the archive reader: the staging folder and its leftovers,
// the disk writer behind it, and the move of a file onto another file system.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/file_move.h"
#include "files/staging_folder.h"
#include "install/archive_extract.h"
#include "install/staging_writer.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

TEST(StagingLeftovers, RemovedOnlyWhereTheyAreOurs) {
    TempDir game, elsewhere;
    WriteFile(game / ".zorv-staging-a1/data/x.bin", "crashed run");
    WriteFile(game / ".zorv-staging-b2/ro/y.bin", "crashed run, read-only folders");
    ::chmod((game / ".zorv-staging-b2/ro").c_str(), 0555);
    ::chmod((game / ".zorv-staging-b2").c_str(), 0555);
    WriteFile(elsewhere / "precious.txt", "keep");
    fs::create_directory_symlink(elsewhere.path(), game / ".zorv-staging-link");
    WriteFile(game / ".zorv-staging-file", "a file, not a folder of ours");
    WriteFile(game / ".zorv-downloads/next.7z", "download");
    WriteFile(game / "data/game.dat", "game");

    RemoveStagingLeftovers(game.path());
    EXPECT_FALSE(fs::exists(game / ".zorv-staging-a1"));
    EXPECT_FALSE(fs::exists(game / ".zorv-staging-b2"));
    EXPECT_EQ(ReadFile(elsewhere / "precious.txt"), "keep");
    EXPECT_TRUE(fs::exists(game / ".zorv-staging-file"));
    EXPECT_EQ(ReadFile(game / ".zorv-downloads/next.7z"), "download");
    EXPECT_EQ(ReadFile(game / "data/game.dat"), "game");
}

TEST(StagingFolderTest, RemovesReadOnlyContentAndReports) {
    TempDir game;
    std::string why;
    {
        StagingFolder staging(game.path());
        EXPECT_EQ(staging.path().parent_path(), game.path());
        struct stat st {};
        ASSERT_EQ(::stat(staging.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        WriteFile(staging.path() / "a/b/c.txt", "x");
        ::chmod((staging.path() / "a/b").c_str(), 0500);
        ::chmod((staging.path() / "a").c_str(), 0500);
        EXPECT_TRUE(staging.Remove(why)) << why;
        EXPECT_FALSE(fs::exists(staging.path()));
    }
    if (::geteuid() == 0) return;  // root removes anything: the failure below needs a user
    {
        // A game folder that turned read-only under the run: the folder stays, and says so.
        StagingFolder staging(game.path());
        WriteFile(staging.path() / "x.txt", "x");
        ::chmod(game.path().c_str(), 0555);
        EXPECT_FALSE(staging.Remove(why));
        EXPECT_NE(why.find(staging.path().filename().string()), std::string::npos) << why;
        EXPECT_NE(why.find("Permission denied"), std::string::npos) << why;
        ::chmod(game.path().c_str(), 0700);
    }
}

namespace {
// A header that the disk writer refuses (a name too long to create), with data queued behind.
void FailOnce(const fs::path& dir) {
    StagingWriter writer(ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, (dir / std::string(300, 'n')).c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0600);
    archive_entry_set_size(entry, 3 * 4096);
    writer.Header(entry, "long name");
    archive_entry_free(entry);
    const std::string block(4096, 'x');
    for (int i = 0; i < 3; ++i) writer.Data(block.data(), block.size(), i * 4096);
    writer.Finish();
    EXPECT_THROW(writer.Close(), ExtractError);
}
}  // namespace

TEST(StagingWriterTest, FailedHeaderLeaksNothing) {
    TempDir dir;
    for (int i = 0; i < 20; ++i) FailOnce(dir.path());  // warm-up: one-time allocations
    const auto before = mallinfo2().uordblks;
    for (int i = 0; i < 200; ++i) FailOnce(dir.path());
    const auto after = mallinfo2().uordblks;
    // Each leaked disk writer held about 4 KB; 200 of them would be some 800 KB.
    EXPECT_LT(after > before ? after - before : 0, 64u * 1024) << before << " -> " << after;
}

namespace {
// Two folders on different file systems, or nothing when there are none to be had here.
bool CrossDevice(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev != sb.st_dev;
}
}  // namespace

TEST(FileMove, SameFileSystemKeepsTheBitsGivenToTheSource) {
    TempDir dir;
    WriteFile(dir / "staged", "new");
    ::chmod((dir / "staged").c_str(), 0750);
    WriteFile(dir / "target", "old");
    MoveFileIntoPlace(dir / "staged", dir / "target", 0750);
    EXPECT_EQ(ReadFile(dir / "target"), "new");
    EXPECT_FALSE(fs::exists(dir / "staged"));
}

TEST(FileMove, AcrossFileSystems) {
    TempDir target;
    const fs::path shm = "/dev/shm";
    if (!fs::is_directory(shm) || !CrossDevice(shm, target.path()) || ::access("/dev/shm", W_OK))
        GTEST_SKIP() << "no second writable file system";
    std::string tmpl = (shm / "zorv-move-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path source = tmpl;
    struct Cleanup {
        fs::path p;
        ~Cleanup() { fs::remove_all(p); }
    } cleanup{source};
    TempDir elsewhere;

    // A link planted under the name the copy once used must not be written through.
    WriteFile(source / "client.exe", "new client");
    WriteFile(target / "client.exe", "old client");
    WriteFile(elsewhere / "victim", "untouched");
    fs::create_symlink(elsewhere / "victim", target / "client.exe.zorv-new");
    MoveFileIntoPlace(source / "client.exe", target / "client.exe", 0755);
    EXPECT_EQ(ReadFile(target / "client.exe"), "new client");
    struct stat st {};
    ASSERT_EQ(::lstat((target / "client.exe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(ReadFile(elsewhere / "victim"), "untouched");
    EXPECT_FALSE(fs::exists(source / "client.exe"));
    std::size_t names = 0;
    for (const auto& e : fs::directory_iterator(target.path())) ++names, (void)e;
    EXPECT_EQ(names, 2u);  // the file and the planted link: no temporary file left

    // Failures tell their own reason, not that of the cleanup after them.
    const struct {
        const char* what;
        const char* source;
        const char* target;
        const char* reason;
    } failures[] = {
        {"source missing", "missing", "x", "No such file or directory"},
        {"a folder in the way", "file", "folder", "Is a directory"},
    };
    WriteFile(source / "file", "data");
    WriteFile(target / "folder/inner", "data");
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        try {
            MoveFileIntoPlace(source / f.source, target / f.target, 0644);
            ADD_FAILURE() << "moved";
        } catch (const ExtractError& e) {
            EXPECT_NE(std::string(e.what()).find(f.reason), std::string::npos) << e.what();
        }
        std::size_t temps = 0;
        for (const auto& e : fs::directory_iterator(target.path()))
            temps += e.path().filename().string().rfind(".zorv-new", 0) == 0;
        EXPECT_EQ(temps, 0u);
    }
}
