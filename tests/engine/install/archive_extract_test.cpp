// ExtractArchive against archives made by 7-Zip with many switches and against hand-made
// hostile ones. Runs as root and (through run_as_nobody.sh) as a user whose permissions count.
#include "install/archive_extract.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "hostile_archive.h"
#include "temp_dir.h"
#include "test_server.h"

namespace fs = std::filesystem;

namespace {

// The mode of the entry itself, as lstat does not follow links. The mask keeps setuid, setgid and
// sticky, so that one left on an installed file shows up: 04755 is not 0755. A missing file gives
// 0, which none of the expected modes equals.
mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// What a folder holds: kind, bytes and permission bits of everything in it.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // Keyed by relative path and therefore sorted, so two snapshots compare equal whatever order
    // the folder is read in.
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        std::string& v = out[rel];
        // Links are tested first, because is_directory() follows them and would report a link to a
        // folder as a folder.
        if (it->is_symlink())
            v = "link " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            v = "folder";
        else
            v = "file " + ReadFile(it->path());
        char mode[16];
        std::snprintf(mode, sizeof mode, " %04o", ModeOf(it->path()));
        v += mode;
    }
    return out;
}

struct File {
    std::string name;
    std::string content;
    mode_t mode = 0644;
};

// Gives each test a fresh `work` folder with a small game in it. Archives and their sources lie
// beside the game folder, not in it, so they do not disturb its snapshots, and a path that climbs
// out of the game lands in `work`, where it can be looked for.
class Extraction : public ::testing::Test {
protected:
    TempDir work;
    // Built from `work`, so it has to be declared after it: members are initialised in order of
    // declaration.
    const fs::path game = work / "game";
    // The target of the absolute-path case. The process id keeps test programs running at the same
    // time apart.
    const std::string outside = "/tmp/zorv-evil-" + std::to_string(::getpid());
    mode_t savedUmask = 0;

    void SetUp() override {
        // No umask may hide a wrong mode: the installed bits must come from the rules alone.
        savedUmask = ::umask(0);
        fs::create_directories(game);
        WriteFile(game / "data/keep.txt", "good");
        WriteFile(game / "client.exe", "old client");
        fs::permissions(game / "client.exe", fs::perms(0755));
        fs::remove(outside);
    }
    // The umask belongs to the whole process, so the change made here, or by a test, would
    // otherwise reach the tests that follow.
    void TearDown() override { ::umask(savedUmask); }

    // An archive made by 7zz from `files` (and empty folders, names ending in '/'), each with
    // its mode; folders are given their modes after their files are written.
    fs::path Make(const std::string& name, const std::vector<File>& files,
                  const std::string& options = "") {
        const fs::path src = work / ("src-" + name);
        fs::remove_all(src);
        fs::create_directories(src);
        for (const auto& f : files) {
            if (f.name.back() == '/')
                fs::create_directories(src / f.name);
            else
                WriteFile(src / f.name, f.content);
        }
        // Goes backwards, so that a folder listed before its contents gets its mode last and
        // cannot bar the way to them.
        for (auto it = files.rbegin(); it != files.rend(); ++it)
            ::chmod((src / it->name).c_str(), it->mode);
        const fs::path archive = work / name;
        // The tables below reuse one name for many archives, and 7-Zip adds to an archive that
        // already exists.
        fs::remove(archive);
        Make7z(archive, src, {"."}, options);
        return archive;
    }

    // Writes the entries just as given, for names, attributes and sizes that 7-Zip would not
    // produce from real files.
    fs::path Hand(const std::string& name, const std::vector<HandEntry>& entries) {
        const fs::path archive = work / name;
        WriteHand7z(archive, entries);
        return archive;
    }

    void ExpectNoStaging() {
        // Looks only at the top of the game folder, where staging folders are made. rfind with
        // position 0 matches at the start of the name and nowhere else.
        for (const auto& entry : fs::directory_iterator(game))
            EXPECT_NE(entry.path().filename().string().rfind(".zorv-staging-", 0), 0u)
                << entry.path();
    }

    // The archive is refused and the game folder is exactly as it was.
    std::string ExpectRefused(const fs::path& archive, const std::atomic<bool>* stop = nullptr) {
        // Holds contents and modes, so even one file moved before the refusal, or one changed
        // permission, makes the comparison below fail.
        const auto before = Snapshot(game);
        std::string why;
        try {
            ExtractArchive(archive, game, stop);
            // Does not leave the function, so the checks below still tell what the unwanted
            // installation changed.
            ADD_FAILURE() << "installed";
        } catch (const ExtractStopped& e) {
            // Stopping must be told apart from failing in both directions: ExtractStopped may come
            // only if a flag was passed, and with the flag set no other error will do.
            EXPECT_TRUE(stop) << "stopped without a stop flag";
            why = e.what();
        } catch (const ExtractError& e) {
            EXPECT_FALSE(stop && stop->load())
                << "stopped, but not as ExtractStopped: " << e.what();
            why = e.what();
        }
        EXPECT_EQ(Snapshot(game), before) << why;
        ExpectNoStaging();
        // The places that the absolute and the climbing paths in the tests below aim at.
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_FALSE(fs::exists(work / "evil.txt"));
        return why;
    }
};

}  // namespace

TEST_F(Extraction, PermissionBitsOfInstalledFiles) {
    WriteFile(game / "secret.txt", "old secret");
    fs::permissions(game / "secret.txt", fs::perms(0600));
    const std::vector<File> files = {
        {"client.exe", "new client", 0644},  // replaces an executable
        {"secret.txt", "new secret", 0644},  // replaces a private file
        {"data/new.txt", "new", 0640},       // new
        {"tool.sh", "#!/bin/sh\n", 04755},   // new, setuid in the archive
        {"open.sh", "#!/bin/sh\n", 0777},    // new, world-writable in the archive
        {"data/readonly.txt", "ro", 0444},   // new, read-only
        {"data/empty.txt", "", 0750},        // new, no data
    };
    // A replaced file keeps the mode it had: client.exe stays 0755 and secret.txt stays 0600,
    // whatever the archive says. A new file takes the stored mode without setuid and without write
    // access for group and others, so 04755 and 0777 both become 0755, while 0640 stays. With no
    // stored mode it gets 0644, even if it was read-only or executable before packing.
    const struct {
        const char* options;
        std::map<std::string, mode_t> modes;
    } cases[] = {
        // Made on Windows (or without attributes): no Unix mode stored.
        {"-mtr-",
         {{"client.exe", 0755},
          {"secret.txt", 0600},
          {"data/new.txt", 0644},
          {"tool.sh", 0644},
          {"open.sh", 0644},
          {"data/readonly.txt", 0644},
          {"data/empty.txt", 0644}}},
        // 7-Zip on Linux stores the mode.
        {"",
         {{"client.exe", 0755},
          {"secret.txt", 0600},
          {"data/new.txt", 0640},
          {"tool.sh", 0755},
          {"open.sh", 0755},
          {"data/readonly.txt", 0444},  // the stored mode, read from the attribute word
          {"data/empty.txt", 0750}}},
        {"-snl -mx9",
         {{"client.exe", 0755},
          {"secret.txt", 0600},
          {"data/new.txt", 0640},
          {"tool.sh", 0755},
          {"open.sh", 0755},
          {"data/readonly.txt", 0444},
          {"data/empty.txt", 0750}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // The new files must be gone before each round: one left over would count as replaced and
        // keep the mode of the round before.
        for (const char* f :
             {"tool.sh", "open.sh", "data/new.txt", "data/readonly.txt", "data/empty.txt"})
            fs::remove(game / f);
        // The two replaced files start each round from the same modes, so that one round cannot
        // hide the mistake of another.
        fs::permissions(game / "client.exe", fs::perms(0755));
        fs::permissions(game / "secret.txt", fs::perms(0600));
        ExtractArchive(Make("perm.7z", files, c.options), game);
        for (const auto& [name, mode] : c.modes) EXPECT_EQ(ModeOf(game / name), mode) << name;
        EXPECT_EQ(ReadFile(game / "client.exe"), "new client");
        EXPECT_EQ(ReadFile(game / "secret.txt"), "new secret");
        ExpectNoStaging();
    }
}

TEST_F(Extraction, FoldersOthersCanEnterWithTheArchiveTimes) {
    // Folders made on Windows carry no Unix mode; those made on Linux may deny others the
    // entry that their read bits grant. Either way others can read the game's files.
    ExtractArchive(Hand("win-folders.7z",
                        {
                            {"maps", "", true, kAttrFolder},
                            {"maps/a.txt", "a", false, kAttrArchive},
                            {"odd", "", true, UnixAttributes(040744) | kAttrFolder},
                            {"odd/b.txt", "b", false, UnixAttributes(0100664)},
                        }),
                   game);
    // The umask is 0 here, so these are the bare rules. "maps" has no Unix mode and gets 0755;
    // "odd" has 0744, where others may read but not enter, and becomes 0755 too. Its file loses
    // the group's write bit: 0664 becomes 0644.
    EXPECT_EQ(ModeOf(game / "maps"), 0755);
    EXPECT_EQ(ModeOf(game / "maps/a.txt"), 0644);
    EXPECT_EQ(ModeOf(game / "odd"), 0755);
    EXPECT_EQ(ModeOf(game / "odd/b.txt"), 0644);

    // The umask is taken off on top; folder times are the archive's, set after their files.
    ::umask(027);
    for (const char* options : {"", "-m0=PPMd"}) {  // our reader, then libarchive
        SCOPED_TRACE(options);
        const fs::path src = work / "src-times";
        fs::remove_all(src);
        WriteFile(src / "levels/one/l.txt", "level");
        ::chmod((src / "levels/one/l.txt").c_str(), 0666);
        // Access time and modification time, both far in the past, so that a folder stamped at
        // installation cannot match by chance.
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        // Done after l.txt is written, because creating a file in a folder sets that folder's
        // modification time anew.
        for (const char* folder : {"levels/one", "levels"})
            ASSERT_EQ(::utimensat(AT_FDCWD, (src / folder).c_str(), old, 0), 0);
        fs::remove(work / "times.7z");
        Make7z(work / "times.7z", src, {"levels"}, options);
        fs::remove_all(game / "levels");
        ExtractArchive(work / "times.7z", game);
        // Traced with umask 027: a folder's 0755 becomes 0750, and the file's 0666 first loses the
        // write bits of group and others, 0644, then the rest, 0640.
        EXPECT_EQ(ModeOf(game / "levels"), 0750);
        EXPECT_EQ(ModeOf(game / "levels/one"), 0750);
        EXPECT_EQ(ModeOf(game / "levels/one/l.txt"), 0640);
        for (const char* folder : {"levels", "levels/one"}) {
            struct stat st {};
            ASSERT_EQ(::stat((game / folder).c_str(), &st), 0);
            EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << folder;
        }
    }
}

TEST_F(Extraction, HandMadeModes) {
    // Attribute words as other archivers write them.
    ExtractArchive(Hand("modes.7z",
                        {
                            {"windows.txt", "w", false, kAttrArchive},
                            {"windows-ro.txt", "r", false, kAttrArchive | kAttrReadOnly},
                            {"unix.txt", "u", false, UnixAttributes(0100604)},
                            {"sticky.txt", "s", false, UnixAttributes(0101757)},
                        }),
                   game);
    // No attribute word at all (libarchive reads a partly stored list wrongly: all or none).
    ExtractArchive(Hand("none.7z", {{"no-attributes.txt", "n"}}), game);
    // The Windows read-only attribute does not carry over: such a file gets 0644 like the others
    // without a Unix mode. 0604 is kept as it is, and 01757 loses the sticky bit and the write bit
    // of others, which leaves 0755.
    const std::map<std::string, mode_t> expected = {
        {"windows.txt", 0644}, {"windows-ro.txt", 0644}, {"no-attributes.txt", 0644},
        {"unix.txt", 0604},    {"sticky.txt", 0755},
    };
    for (const auto& [name, mode] : expected) EXPECT_EQ(ModeOf(game / name), mode) << name;
}

TEST_F(Extraction, EntriesWithoutFileTypeAreFiles) {
    // Permission bits with no file type: libarchive reports type 0.
    ExtractArchive(Hand("type0.7z",
                        {
                            {"bin/tool", "typeless data", false, UnixAttributes(0755)},
                            {"empty", "", false, UnixAttributes(0640)},
                            {"folder", "", true, UnixAttributes(0755) | kAttrFolder},
                            {"folder/inner.txt", "inner", false, UnixAttributes(0600)},
                        }),
                   game);
    EXPECT_EQ(ReadFile(game / "bin/tool"), "typeless data");
    EXPECT_EQ(ModeOf(game / "bin/tool"), 0755);
    // In a 7z archive neither an empty file nor a folder has data, and this entry has no file type
    // either. It must still become a file, while "folder", which carries the folder attribute,
    // becomes a folder.
    EXPECT_TRUE(fs::is_regular_file(game / "empty"));
    EXPECT_EQ(fs::file_size(game / "empty"), 0u);
    EXPECT_EQ(ModeOf(game / "empty"), 0640);
    EXPECT_TRUE(fs::is_directory(game / "folder"));
    EXPECT_EQ(ReadFile(game / "folder/inner.txt"), "inner");
    ExpectNoStaging();
}

TEST_F(Extraction, ReadOnlyFoldersInstallWhole) {
    const struct {
        const char* what;
        // A function, so that each archive is made inside the loop: both cases write to the same
        // name, ro.7z.
        std::function<fs::path()> make;
    } cases[] = {
        {"Windows read-only attribute",
         [&] {
             // Both folders are read-only and come before their files, so an installer that
             // applied the attribute at once would lock itself out.
             const std::uint32_t ro = kAttrFolder | kAttrReadOnly;
             return Hand("ro.7z", {
                                      {"folder", "", true, ro},
                                      {"folder/sub", "", true, ro},
                                      {"a.txt", "a", false, kAttrArchive},
                                      {"folder/b.txt", "b", false, kAttrArchive},
                                      {"folder/sub/c.txt", "c", false, kAttrArchive},
                                  });
         }},
        {"Unix mode 0555 (7-Zip)",
         [&] {
             // The same trap with Unix modes: 0555 and 0500 lack the owner's write bit, which is
             // needed to create the files inside.
             return Make("ro.7z", {{"folder/", "", 0555},
                                   {"folder/sub/", "", 0500},
                                   {"a.txt", "a"},
                                   {"folder/b.txt", "b"},
                                   {"folder/sub/c.txt", "c"}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must create the folders itself, not find them writable from the case before.
        fs::remove_all(game / "folder");
        fs::remove(game / "a.txt");
        ExtractArchive(c.make(), game);
        EXPECT_EQ(ReadFile(game / "a.txt"), "a");
        EXPECT_EQ(ReadFile(game / "folder/b.txt"), "b");
        EXPECT_EQ(ReadFile(game / "folder/sub/c.txt"), "c");
        // Folders of the game stay writable for the player: the next patch must get in.
        EXPECT_EQ(ModeOf(game / "folder/sub") & 0700, 0700u);
        ExpectNoStaging();
    }
}

TEST_F(Extraction, EveryByteOfSoundArchivesIsInstalled) {
    // Names beyond ASCII, spaces and a quote, a replaced file, a file and a folder without
    // content, deep nesting, and random data that hardly compresses and so really passes through
    // the decoder.
    const std::vector<File> files = {
        {"Dữ liệu/Tệp tin ấy.txt", "Xin chào thế giới"},
        {"Dữ liệu/con cá/sâu/nữa.bin", RandomBytes(300000, 1)},
        {"data/keep.txt", "replaced"},
        {"data/big.bin", RandomBytes(1500000, 2)},
        {"with space & 'quote'.txt", "q"},
        {"empty.txt", ""},
        {"empty folder/", ""},
        {"a/b/c/d/e/deep.txt", "deep"},
    };
    // Stored and packed data, solid and separate blocks, plain headers, filters off, and other
    // methods than the default. From the second round on the files are already there, so replacing
    // is tested along with creating.
    for (const char* options :
         {"-mx0", "-mx1", "-mx5 -ms=on", "-mx9 -ms=off", "-mtr- -mhc=off", "-snl -mf=off",
          "-m0=Deflate", "-m0=BZip2", "-m0=PPMd -mf=off", "-mx3 -ms=2f -mmt=2"}) {
        SCOPED_TRACE(options);
        ExtractArchive(Make("sound.7z", files, options), game);
        for (const auto& f : files) {
            if (f.name.back() == '/')
                EXPECT_TRUE(fs::is_directory(game / f.name)) << f.name;
            else
                EXPECT_EQ(ReadFile(game / f.name), f.content) << f.name;
        }
        // A file that the archive does not name is left alone.
        EXPECT_EQ(ReadFile(game / "client.exe"), "old client");
        ExpectNoStaging();
    }
}

TEST_F(Extraction, HostileArchivesChangeNothing) {
    std::string longPath;
    // 17 parts of 250 letters and a slash are 4251... each part stays under 255 bytes, so only the
    // limit for the whole path is passed; the limit for a single name has its own case.
    for (int i = 0; i < 17; ++i) longPath += std::string(250, 'a' + i) + "/";
    longPath += "x.txt";
    // The first group holds names that meet on disk though they are spelled differently, or a file
    // and a folder that want the same place. Then come names too long, names that leave the game
    // folder, and names the launcher keeps for itself. In the last two the fifth value is the
    // declared size: 4000 for 3 bytes, and 3 for 6.
    const struct {
        const char* what;
        std::vector<HandEntry> entries;
    } cases[] = {
        {"x and ./x", {{"x", "one"}, {"./x", "two"}}},
        {"a//b and a/b", {{"a//b", "one"}, {"a/b", "two"}}},
        {"x\\y and x/y", {{"x\\y", "one"}, {"x/y", "two"}}},
        {"the same name twice", {{"data/keep.txt", "one"}, {"data/keep.txt", "two"}}},
        {"a file then a file inside it", {{"x", "one"}, {"x/y", "two"}}},
        {"a folder then a file of its name", {{"dd", "", true}, {"dd", "content"}}},
        {"a file then a folder of its name", {{"dd", "content"}, {"dd", "", true}}},
        {"a folder and an empty file of one name", {{"dd", "", true}, {"dd", ""}}},
        {"a path longer than 4095 bytes", {{longPath, "long"}}},
        {"a name longer than 255 bytes", {{std::string(256, 'n'), "long"}}},
        {"backslash traversal", {{"a\\..\\..\\evil.txt", "x"}}},
        {"slash traversal", {{"a/../../evil.txt", "x"}}},
        {"drive letter", {{"C:evil.txt", "x"}}},
        {"leading backslash", {{"\\evil.txt", "x"}}},
        {"absolute", {{outside, "x"}}},
        {"a dot alone", {{".", "x"}}},
        {"an empty name", {{"", "x"}}},
        {"the run lock", {{".zorv-lock", "x"}}},
        {"the download folder", {{".zorv-downloads/next.7z", "x"}}},
        {"a staging folder", {{".zorv-staging-abc/x", "x"}}},
        {"declares more bytes than it holds", {{"big.bin", "abc", false, {}, 4000}}},
        {"declares fewer bytes than it holds", {{"small.bin", "abcdef", false, {}, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every archive first replaces a good file: a refusal after it moved would show.
        std::vector<HandEntry> entries = {{"data/keep.txt", "replaced"}};
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        // The refusal must also give a reason: an empty message fails the case.
        EXPECT_FALSE(ExpectRefused(Hand("hostile.7z", entries)).empty());
    }
}

TEST_F(Extraction, LinksAndDamageChangeNothing) {
    const std::string newer = RandomBytes(200000, 3);
    const struct {
        const char* what;
        std::function<fs::path()> make;
    } cases[] = {
        {"a symbolic link",
         [&] {
             // The third value makes "link" a symbolic link to /tmp. If it were created, the next
             // entry would be written through it, outside the game folder.
             WriteRaw7z(work / "bad.7z",
                        {{"data/keep.txt", "new"}, {"link", "", "/tmp"}, {"link/x.txt", "x"}});
             return work / "bad.7z";
         }},
        {"bad CRC",
         [&] {
             // Stored without compression, so the byte at a third of the length lies within the
             // 200000 data bytes. The headers stay whole, and only the checksum of the contents
             // can tell.
             const fs::path a = Make("bad.7z", {{"data/keep.txt", newer}, {"zz.txt", "z"}}, "-mx0");
             std::string bytes = ReadFile(a);
             // XOR with a value other than zero is sure to change the byte.
             bytes[bytes.size() / 3] ^= 0x55;
             WriteFile(a, bytes);
             return a;
         }},
        {"encrypted",
         [&] {
             // Extraction is given no password, so the contents cannot be read.
             return Make("bad.7z", {{"data/keep.txt", newer}}, "-pSECRET");
         }},
        {"truncated",
         [&] {
             const fs::path a = Make("bad.7z", {{"data/keep.txt", newer}});
             // A 7z file keeps its table of contents at the end; the first 100 bytes still hold
             // the signature but not that table.
             WriteFile(a, ReadFile(a).substr(0, 100));
             return a;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(c.make());
        EXPECT_FALSE(fs::exists(game / "link"));
    }
}

TEST_F(Extraction, ArchiveLargerThanTheFreeSpace) {
    struct statvfs st {};
    ASSERT_EQ(::statvfs(game.c_str(), &st), 0);
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. The cast comes
    // before the product, so that it is computed in 64 bits.
    const std::uint64_t free = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    // A few bytes that claim to unpack to more than the disk holds, as a 7z bomb does.
    const std::string why =
        ExpectRefused(Hand("bomb.7z", {{"data/keep.txt", "replaced"},
                                       {"bomb.bin", "x", false, {}, free + (1ull << 30)}}));
    // The entry also lies about its size and would be refused for that as well. The message shows
    // that the space was checked first, before anything was unpacked.
    EXPECT_EQ(why.rfind("không đủ dung lượng trống trên ổ đĩa", 0), 0u) << why;
}

TEST_F(Extraction, StopBeforeTheMovesInstallsNothing) {
    // Set before the extraction begins, so the result does not depend on timing.
    std::atomic<bool> stop{true};
    // No data at all: the stop must be seen elsewhere than between data blocks.
    ExpectRefused(Make("folders.7z", {{"new folder/", ""}, {"other/deeper/", ""}}), &stop);
    ExpectRefused(Make("empty.7z", {{"data/new.txt", ""}, {"new folder/", ""}}), &stop);
    ExpectRefused(Make("full.7z", {{"data/keep.txt", RandomBytes(100000, 4)}}), &stop);
}

TEST_F(Extraction, OtherRunsStagingFoldersStay) {
    // Another run may still be unpacking there, so a staging folder that this run did not make
    // must not be cleared away. ExpectNoStaging() cannot be used here, as it would find this one.
    WriteFile(game / ".zorv-staging-other/live.bin", "another run's");
    ExtractArchive(Make("one.7z", {{"data/keep.txt", "replaced"}}), game);
    EXPECT_EQ(ReadFile(game / ".zorv-staging-other/live.bin"), "another run's");
    EXPECT_EQ(ReadFile(game / "data/keep.txt"), "replaced");
}

TEST_F(Extraction, FoldersThatCannotBeWrittenRefuseBeforeAnyMove) {
    // Root passes over permission bits, so the folders below would not refuse it anything.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere; run as another user";
    // Each archive replaces this writable file too, and names it first. If moves began before all
    // target folders were checked, a.txt would read "new" and the snapshot would differ.
    WriteFile(game / "a.txt", "good");
    WriteFile(game / "ro/old.txt", "old");
    fs::create_directories(game / "ro2");
    ::chmod((game / "ro").c_str(), 0555);
    ::chmod((game / "ro2").c_str(), 0555);
    const struct {
        const char* what;
        std::vector<File> files;
    } cases[] = {
        {"a file replaced in a read-only folder", {{"a.txt", "new"}, {"ro/old.txt", "new"}}},
        {"a file created in a read-only folder", {{"a.txt", "new"}, {"ro/new.txt", "new"}}},
        {"a folder created in a read-only folder", {{"a.txt", "new"}, {"ro2/sub/x.txt", "new"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string why = ExpectRefused(Make("ro.7z", c.files));
        // The message carries the system's own reason, so the player can tell a permission problem
        // from a damaged archive.
        EXPECT_NE(why.find("Permission denied"), std::string::npos) << why;
    }
}
