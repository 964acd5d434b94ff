#include "files/entry_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../../launcher/core/run_log.h"
#include "base/errors.h"
#include "base/utf8_path.h"
#include "delivery/local_record.h"
#include "download/download_folder.h"
#include "files/launcher_names.h"
#include "files/path_inside.h"
#include "files/run_lock.h"
#include "files/staging_folder.h"
#include "flow/version_file.h"
#include "lists/list_cache.h"

TEST(EntryNames, NormalFormAndRefusals) {
    const std::string longPart(255, 'a');
    const struct {
        std::string raw;
        const char* normal;  // nullptr: refused
    } cases[] = {
        {"x", "x"},
        {"./x", "x"},
        {"a//b", "a/b"},
        {"a/./b/", "a/b"},
        {"a\\b\\.\\c", "a/b/c"},
        {"./a/", "a"},
        {"a..b/..c", "a..b/..c"},
        {".hidden/.x", ".hidden/.x"},
        {"CONFIG.ini", "CONFIG.ini"},
        {"console/com10/lpt0.txt", "console/com10/lpt0.txt"},
        {"nul_/auxx/prnx.d", "nul_/auxx/prnx.d"},
        {"a b/c.d e", "a b/c.d e"},
        {"Dữ liệu/Tệp tin.txt", "Dữ liệu/Tệp tin.txt"},
        {longPart, longPart.c_str()},
        {"", nullptr},
        {".", nullptr},
        {"./", nullptr},
        {"//", nullptr},
        {"/etc/passwd", nullptr},
        {"\\x", nullptr},
        {"C:x", nullptr},
        {"c:/x", nullptr},
        {"./C:\\x", nullptr},
        {"..", nullptr},
        {"a/../b", nullptr},
        {"a\\..\\..\\b", nullptr},
        {"a/..", nullptr},
        {std::string("a\0b", 3), nullptr},
        {longPart + "a", nullptr},
        // Names Windows cannot hold: devices, with any extension or case; a trailing dot or
        // space; a stream; characters it forbids.
        {"CON", nullptr},
        {"data/con", nullptr},
        {"Nul.txt", nullptr},
        {"aux.tar.gz", nullptr},
        {"prn/x", nullptr},
        {"prn.d/x", nullptr},
        {"COM1", nullptr},
        {"lpt9.log", nullptr},
        {"com\xC2\xB9", nullptr},
        {"nul .txt", nullptr},
        {"CONIN$", nullptr},
        {"conout$.log", nullptr},
        {"data/Clock$", nullptr},
        {"CONIN$x", "CONIN$x"},
        {"...", nullptr},
        {"a./b", nullptr},
        {"a/b ", nullptr},
        {"x.txt:stream", nullptr},
        {"a:b/c", nullptr},
        {"a<b", nullptr},
        {"a>b", nullptr},
        {"a\"b", nullptr},
        {"a|b", nullptr},
        {"a?b", nullptr},
        {"a*b", nullptr},
        {"a\tb", nullptr},
        {"a\x1f", nullptr},
        {"d/" + longPart + "a/x", nullptr},
    };
    for (const auto& c : cases) {
        std::string normal = "stale", why;
        const bool ok = NormaliseEntryName(c.raw, normal, why);
        if (c.normal) {
            EXPECT_TRUE(ok) << c.raw << ": " << why;
            EXPECT_EQ(normal, c.normal);
        } else {
            EXPECT_FALSE(ok) << c.raw << " came out as " << normal;
            EXPECT_FALSE(why.empty()) << c.raw;
        }
    }
}

TEST(EntryNames, PathLengthLimit) {
    // 16 components of 255 bytes: 16 * 256 - 1 = 4095 bytes is the longest path taken.
    std::string path;
    for (int i = 0; i < 16; ++i) path += (i ? "/" : "") + std::string(255, 'a' + i);
    ASSERT_EQ(path.size(), 4095u);
    std::string normal, why;
    EXPECT_TRUE(NormaliseEntryName(path, normal, why)) << why;
    EXPECT_TRUE(NormaliseEntryName("./" + path + "/", normal, why)) << why;  // the normal form
    EXPECT_FALSE(NormaliseEntryName(path + "/b", normal, why));
    EXPECT_FALSE(why.empty());
}

TEST(EntryNames, SetRefusesClashes) {
    struct Entry {
        std::string name;
        bool directory;
    };
    auto repeat = [](const std::string& text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += text;
        return out;
    };
    // `n` folders named `c`, one inside the other.
    auto deep = [](char c, int n) {
        std::string path(1, c);
        for (int i = 1; i < n; ++i) path += std::string("/") + c;
        return path;
    };
    const struct {
        const char* what;
        std::vector<Entry> entries;
        int refused;  // index of the first entry refused, -1 for none
    } cases[] = {
        {"distinct files and folders",
         {{"a", true}, {"a/b", false}, {"a/c", true}, {"ab", false}},
         -1},
        {"folder after its files", {{"a/b/c", false}, {"a/b", true}, {"a", true}}, -1},
        {"file twice", {{"x", false}, {"y", false}, {"x", false}}, 2},
        {"folder twice", {{"d", true}, {"d", true}}, 1},
        {"file then a file inside it", {{"x", false}, {"x/y", false}}, 1},
        {"file then a deep file inside it", {{"x/y", false}, {"x/y/z/w", false}}, 1},
        {"file then a folder inside it", {{"x", false}, {"x/d", true}}, 1},
        {"folder then a file of its name", {{"dd", true}, {"dd", false}}, 1},
        {"file then a folder of its name", {{"dd", false}, {"dd", true}}, 1},
        {"deep file then a file where its folder is", {{"x/y", false}, {"x", false}}, 1},
        {"prefix that is no parent", {{"ab", false}, {"a", false}, {"a/b", true}}, 2},
        // NTFS would make these one file or one folder.
        {"files differing in case", {{"Readme.txt", false}, {"README.TXT", false}}, 1},
        {"folders differing in case", {{"Data", true}, {"data", true}}, 1},
        {"folders on the way differing in case", {{"Data/a", false}, {"data/b", false}}, 1},
        {"a file and a folder on the way", {{"x", false}, {"X/y", false}}, 1},
        {"Vietnamese letters differing in case",
         {{"Dữ liệu/Ảnh.png", false}, {"DỮ LIỆU/x", false}},
         1},
        {"đ and Đ", {{"đá", false}, {"Đá", false}}, 1},
        {"same folder spelled the same", {{"Data/a", false}, {"Data/b", false}}, -1},
        // Letters that NTFS's table folds and the hand-written ranges did not.
        {"ґ and Ґ", {{"ґанок.txt", false}, {"Ґанок.txt", false}}, 1},
        {"fullwidth Latin", {{"ａ/x", false}, {"Ａ/y", false}}, 1},
        {"Armenian", {{"բառ", true}, {"ԲԱՌ", true}}, 1},
        {"accented Greek", {{"άλφα", false}, {"Άλφα", false}}, 1},
        {"final sigma", {{"λόγος", false}, {"ΛΌΓΟΣ", false}}, 1},
        {"Cyrillic Extended", {{"ꙁ", false}, {"Ꙁ", false}}, 1},
        {"Latin Extended-B", {{"ƀ/ǆ", false}, {"Ƀ/Ǆ", false}}, 1},
        {"title-case digraph", {{"ǅ", false}, {"ǆ", false}}, 1},
        {"dotless i, which Unicode maps to I", {{"i", false}, {"\xC4\xB1", false}}, 1},
        {"letters that only look alike",
         {{"a", false}, {"\xD0\xB0", false}, {"K", false}, {"\xE2\x84\xAA", false}},
         -1},
        {"letters beyond the Basic Plane", {{"𐐨", false}, {"𐐀", false}}, -1},
        // ȿ folds to Ȿ, a byte longer: the longest name grows by half.
        {"a long name that folding makes longer",
         {{repeat("ȿ", 127), false}, {"x/" + repeat("ȿ", 127), false}, {repeat("Ȿ", 85), false}},
         -1},
        {"a long name and its other case",
         {{repeat("ȿ", 127), false}, {"Ȿ" + repeat("ȿ", 126), false}},
         1},
        // Deep down as near the top, and chains beside each other.
        {"deep chains side by side",
         {{deep('a', 1000) + "/x", false},
          {deep('b', 1000) + "/x", false},
          {deep('a', 999) + "/y", false},
          {deep('a', 1000), true}},
         -1},
        {"a deep file twice",
         {{deep('a', 1000) + "/x", false}, {deep('a', 1000) + "/x", false}},
         1},
        {"a deep file then a file inside it",
         {{deep('a', 1000) + "/x", false}, {deep('a', 1000) + "/x/" + deep('a', 500), false}},
         1},
        {"a file where a deep name has its folder",
         {{deep('a', 1000) + "/x", false}, {deep('a', 600), false}},
         1},
        {"a deep folder on the way differing in case",
         {{deep('a', 1000) + "/x", false}, {deep('a', 700) + "/A/" + deep('a', 299) + "/y", false}},
         1},
        {"a deep name differing in case at its end",
         {{deep('a', 1000) + "/x", false}, {deep('a', 1000) + "/X", false}},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EntrySetChecker checker;
        int refused = -1;
        for (std::size_t i = 0; i < c.entries.size() && refused < 0; ++i) {
            std::string why;
            if (!checker.Add(c.entries[i].name, c.entries[i].directory, why)) {
                refused = static_cast<int>(i);
                EXPECT_FALSE(why.empty());
            }
        }
        EXPECT_EQ(refused, c.refused);
    }
}

TEST(EntryNames, ModesForNewFilesAndFolders) {
    const struct {
        bool hasUnixMode;
        mode_t archiveMode;
        mode_t file;
        mode_t folder;
    } cases[] = {
        {false, 0, 0644, 0755},  // made on Windows: no mode stored
        {false, 0100777, 0644, 0755},
        {true, 0100755, 0755, 0755},
        {true, 0100644, 0644, 0755},  // a folder is enterable wherever it is readable
        {true, 0100744, 0744, 0755},
        {true, 0100600, 0600, 0700},
        {true, 0100640, 0640, 0750},
        {true, 0100666, 0644, 0755},  // no group or other write
        {true, 0100775, 0755, 0755},
        {true, 0104755, 0755, 0755},  // setuid
        {true, 0102755, 0755, 0755},  // setgid
        {true, 0101777, 0755, 0755},  // sticky and world-write
        {true, 0100444, 0444, 0755},
        {true, 0100000, 0000, 0700},  // the owner can always put the next patch's files in
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModeForNewFile(c.hasUnixMode, c.archiveMode), c.file)
            << std::oct << c.archiveMode << " " << c.hasUnixMode;
        EXPECT_EQ(ModeForNewFolder(c.hasUnixMode, c.archiveMode), c.folder)
            << std::oct << c.archiveMode << " " << c.hasUnixMode;
    }
}

// The names the launcher keeps in the game folder, and short names that can stand for any name
// on Windows, are no entry of any archive or manifest, in any case and on every system.
TEST(EntryNames, LauncherNamesAndShortNamesAreRefused) {
    const struct {
        std::string raw;
        bool taken;
    } cases[] = {
        {".zorv-lock", false},
        {".ZORV-LOCK", false},
        {".Zorv-Downloads/x.txt", false},
        {".zorv-downloads\\x.txt", false},
        {"./.zorv-downloads/x.txt", false},
        {".zorv-staging-keep/y", false},
        {".ZORV-STAGING-abc123", false},
        {".zorv-site-serial", false},
        {".zorv-manifest", false},
        {".zorv-manifest.new", false},
        {".zorv-future-name", false},
        {"data/.zorv-new-Ab12Cd", false},  // a file being moved into place, in any folder
        {"game.ver", false},
        {"GAME.VER", false},
        {"game.ver.zorv-new", false},
        {"Launcher.Log", false},
        {"launcher.log.1", false},
        {"lists.cache", false},
        {"lists.cache.zorv-new", false},
        {"svl.evp", false},
        {"ZORV-D~1", false},
        {"_ZOR~UGP/y.txt", false},
        {"_zor~ugp.txt", false},
        {"data/PROGRA~1/x", false},
        {"a~", false},
        {"~1", false},
        {"DATA~1.TXT", false},
        {"dữ~1.ảnh", false},  // characters, not bytes
        // Names beside or inside them that are the game's.
        {"data/game.ver", true},
        {"data/launcher.log", true},
        {"game.ver.bak", true},
        {"game.verx", true},
        {"zorv-lock", true},
        {"x.zorv-lock", true},
        {".zorv", true},
        {"lists.cache/../x", false},  // no ".." at all
        {"~", false},
        {"~.txt", false},
        {"ABCDEFGHI~1", true},  // nine characters
        {"A~.TEXT", true},      // four after the dot
        {"A~1.B.C", true},      // two dots
        {"a~1.txt.bak", true},
        {"dữ liệu~1", true},  // nine characters
        {"x~y~z.zip", false},
        {"x~y~z~w~v.zip", true},
    };
    for (const auto& c : cases) {
        std::string normal, why;
        EXPECT_EQ(NormaliseEntryName(c.raw, normal, why), c.taken) << c.raw << ": " << why;
        if (!c.taken) EXPECT_FALSE(why.empty()) << c.raw;
    }
}

// Every name the launcher and the updater keep in the game folder, as the code names it.
TEST(EntryNames, EveryNameTheCodeKeepsIsRefused) {
    const std::string kept[] = {
        kRunLockFileName,
        kDownloadFolderName,
        std::string(kDownloadFolderName) + "/patch.7z",
        std::string(kStagingPrefix) + "Xy12ab",
        kInstalledManifestName,
        std::string(kInstalledManifestName) + ".new",
        kSiteSerialName,
        std::string(kSiteSerialName) + ".new",
        kVersionFileName,
        std::string(kVersionFileName) + ".zorv-new",
        kListCacheName,
        std::string(kListCacheName) + ".zorv-new",
        RunLog::kFileName,
        std::string(RunLog::kFileName) + ".1",
        "svl.evp",
    };
    for (const std::string& name : kept) {
        EXPECT_TRUE(IsLauncherName(name)) << name;
        std::string normal, why;
        EXPECT_FALSE(NormaliseEntryName(name, normal, why)) << name;
        EXPECT_FALSE(PlainFileName(name, why)) << name;
    }
}

// An archive's local name is one plain name by the rules of entries.
TEST(EntryNames, PlainFileNames) {
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"patch1.7z", true},
        {"Bản vá 2.7z", true},
        {"a%41.7z", true},
        {"..\\..\\victim.txt", false},
        {"..\\x.7z", false},
        {"sub\\x.7z", false},
        {"sub/x.7z", false},
        {"./x.7z", false},
        {"x.7z/", false},
        {"C:\\Users\\planted.dll", false},
        {"Z:planted.dll", false},
        {"\\\\?\\C:\\x.7z", false},
        {"\\\\server\\share\\x.7z", false},
        {"/tmp/x.7z", false},
        {"x.7z:stream", false},
        {"CON", false},
        {"nul.7z", false},
        {"x.7z.", false},
        {"x.7z ", false},
        {"PATCH~1.7Z", false},
        {".", false},
        {"..", false},
        {"", false},
        {std::string("x\0y", 3), false},
        {".zorv-lock", false},
        {"Game.Ver", false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(PlainFileName(c.name, why), c.plain) << c.name << ": " << why;
        if (!c.plain) EXPECT_FALSE(why.empty()) << c.name;
    }
}

// A name joined onto a folder stays in it, or nothing is made of it.
TEST(EntryNames, PathInsideTheFolder) {
    const std::filesystem::path folder = std::filesystem::path("game") / "dir";
    EXPECT_EQ(PathInside(folder, "a/b.txt"), folder / "a" / "b.txt");
    EXPECT_EQ(PathInside(folder, "Dữ liệu/x"), folder / PathFromUtf8("Dữ liệu") / "x");
    for (const std::string bad :
         {"",           ".",           "..",   "../x", "a/../../x", "..\\..\\victim.txt",
          "a\\b",       "/etc/passwd", "\\x",  "C:x",  "C:\\x",     "\\\\?\\C:\\x",
          "a/C:x",      "./a",         "a//b", "a/",   "CON",       "x.",
          ".zorv-lock", "PROGRA~1/x"}) {
        EXPECT_THROW(PathInside(folder, bad), FileError) << bad;
    }
}
