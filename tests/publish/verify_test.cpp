// verify finds every problem that would keep a player from updating cleanly, each with where it
// is; the writing commands refuse input that would break a list, and change nothing then, nor
// when they cannot finish for any other reason.
#include <functional>

#include "files/crc32.h"
#include "hostile_archive.h"
#include "publish_fixture.h"

namespace fs = std::filesystem;

namespace {

// Lists hold a checksum as upper-case hex text, so the cases below build that field from the bytes
// themselves. A changed test file then needs no checksum edited by hand.
std::string Crc(const std::string& bytes) {
    return ChecksumTextUpper(CCrc32::Compute(bytes.data(), bytes.size()));
}

// Each test starts from a site the tool itself made and then edits its lists or archives directly.
// Because the starting site is sound, a problem reported later comes from that edit.
class Verify : public PublishFixture {
protected:
    // These are the item table's bytes. Hand-written server lists use Crc(item), so their checksum
    // field stays right when the fault under test is elsewhere.
    const std::string item = "id,name\n1,Kiếm\n";
    fs::path game = work / "game";

    // A sound site made by the tool: one server, one file check, one version.
    void SetUp() override {
        // The 5000 x's are built again in the case with eleven file checks to get the same
        // checksum, so both places must change together.
        WriteTree(game, {{"bin/engine.dll", {std::string(5000, 'x')}},
                         {"data/a.txt", {"a\n"}},
                         {"local/common/table/item_1.csv", {item}}});
        // The commands run in this order because the later ones write into the site that init
        // creates. They leave the archive names the cases rely on: item_s1.7z,
        // fix_bin_engine.dll.7z and patch1.7z.
        ASSERT_EQ(Publish("init " + Q(Site())), 0) << out;
        ASSERT_EQ(Publish("server " + Q(Site()) + " --name S --item-table " +
                          Q(game / "local/common/table/item_1.csv") + " --arg -s1"),
                  0)
            << out;
        ASSERT_EQ(Publish("check " + Q(Site()) + " --game " + Q(game) + " bin/engine.dll"), 0)
            << out;
        fs::create_directories(work / "empty");
        // The old folder is empty, so every file of the game counts as new and goes into
        // patch1.7z.
        ASSERT_EQ(
            Publish("version " + Q(Site()) + " --from " + Q(work / "empty") + " --to " + Q(game)),
            0)
            << out;
        // Taken last, so the copy holds the finished site with its three archives and all its
        // lists.
        fs::copy(Site(), work / "pristine", fs::copy_options::recursive);
    }

    // The sound site again, as SetUp made it.
    void Restore() {
        // The site is deleted first because fs::copy without an overwrite option fails on files
        // that exist, and because archives added by an earlier case would otherwise remain.
        // Folders beside the site, such as game, are not reset.
        fs::remove_all(Site());
        fs::copy(work / "pristine", Site(), fs::copy_options::recursive);
    }

    fs::path Lists(const char* name) { return Site() / "Launcher" / name; }
    fs::path Dat(const std::string& name) { return Site() / "Launcher/dat" / name; }

    // An archive on the site made by 7-Zip from `files` with `options`.
    void Archive(const std::string& name, const GameTree& files, const std::string& options) {
        // Each archive gets a source folder named after it, so files written for one case cannot
        // slip into another case's archive.
        const fs::path from = work / ("src-" + name);
        WriteTree(from, files);
        std::vector<std::string> names;
        for (const auto& [rel, f] : files) names.push_back(rel);
        // An archive already at this path is removed because 7-Zip, when adding to an existing
        // archive, keeps the entries it already has.
        fs::remove(Dat(name));
        Make7z(Dat(name), from, names, options);
    }
    void VersionOf(const std::string& archive) {
        // The sound patch1.7z stays as version 1 and the given archive becomes version 2. That is
        // why the expected messages say "vsl.evp version 2".
        WriteFile(Lists("vsl.evp"), "\"patch1.7z\"\r\n\"" + archive + "\"\r\n");
    }
};

// One row of the table: breakIt runs on a freshly restored site, verify must then exit 1, and name
// labels any failure.
struct BrokenSite {
    const char* name;
    std::function<void()> breakIt;
    std::vector<std::string> expected;  // each must appear in one problem line
};

// The baseline for the broken sites: if the untouched site did not pass, exit 1 in the cases below
// would prove nothing.
TEST_F(Verify, ASoundSiteHasNoProblem) {
    EXPECT_EQ(Publish("verify " + Q(Site())), 0) << out;
    EXPECT_NE(out.find("no problem"), std::string::npos) << out;
}

TEST_F(Verify, ReportsEachProblemWithWhereItIs) {
    // Each row spoils one thing and keeps the other fields well formed where it can, so the
    // expected text points to that fault and not to a side effect.
    const std::vector<BrokenSite> cases = {
        {"quote in a server field",
         [this] {
             // Records are cut by counting quotes, eight to a server. This line has ten: the first
             // eight make record 1, with the name "S " and an empty checksum field, and the last
             // two are left as record 2. Hence the two expected messages.
             WriteFile(Lists("svl.evp"),
                       "\"S \"Hai\"\" \"" + Crc(item) + "\" \"-s1\" \"item_s1.7z\"\r\n");
         },
         {"svl.evp: record 2 has 2 of its 8 quotes", "svl.evp server 1 \"S \": item checksum"}},
        {"wrong number of fields in the file checks",
         [this] { WriteFile(Lists("ipl.evp"), "\"bin/engine.dll\" \"12345678\""); },
         {"ipl.evp: record 1 has 4 of its 6 quotes"}},
        {"odd quotes in the version list",
         [this] { WriteFile(Lists("vsl.evp"), "\"patch1.7z\" \"patch2.7z"); },
         {"vsl.evp: an odd number of quotes (3)"}},
        {"eleven servers",
         [this] {
             // Eleven is one past the limit. Each record has the right checksum and an archive
             // that exists, so the count is the fault being tested.
             std::string list;
             for (int i = 0; i < 11; ++i)
                 list +=
                     "\"S" + std::to_string(i) + "\" \"" + Crc(item) + "\" \"-s\" \"item_s1.7z\"\n";
             WriteFile(Lists("svl.evp"), list);
         },
         {"svl.evp: 11 servers: the launcher reads only the first 10"}},
        {"eleven file checks",
         [this] {
             std::string list;
             // The checksum is that of the engine.dll written in SetUp, so each of the eleven
             // records is right by itself.
             for (int i = 0; i < 11; ++i)
                 list += "\"bin/engine.dll\" \"" + Crc(std::string(5000, 'x')) +
                         "\" \"fix_bin_engine.dll.7z\"\n";
             WriteFile(Lists("ipl.evp"), list);
         },
         {"ipl.evp: 11 file checks: the launcher reads only the first 10"}},
        {"a hundred and one versions",
         [this] {
             std::string list;
             // The records touch with nothing between them, and the expected count is still 101:
             // 202 quotes at two to a version. Line ends are not what separates records.
             for (int i = 0; i < 101; ++i) list += "\"patch1.7z\"";
             WriteFile(Lists("vsl.evp"), list);
         },
         {"vsl.evp: 101 versions: the launcher reads only the first 100"}},
        {"a missing archive",
         [this] { VersionOf("patch9.7z"); },
         {"Launcher/dat/patch9.7z: missing (named by vsl.evp version 2)"}},
        {"an archive name that is no plain file name",
         [this] { VersionOf("../x.7z"); },
         {"vsl.evp version 2: archive name \"../x.7z\" is no plain file name"}},
        {"a lower-case checksum",
         [this] {
             std::string crc = Crc(item);
             // The value stays right and its case alone changes. The row depends on the checksum
             // containing at least one letter from A to F; one made of digits alone would come out
             // unchanged.
             for (char& c : crc) c = static_cast<char>(std::tolower(c));
             WriteFile(Lists("svl.evp"), "\"S\" \"" + crc + "\" \"-s1\" \"item_s1.7z\"");
         },
         {"svl.evp server 1 \"S\": item checksum \""}},
        {"PPMd with the x86 filter on an .exe",
         [this] {
             // The two options chain the x86 filter (BCJ) in front of PPMd. VersionOf must follow,
             // because the expected text says which version names the archive.
             Archive("p.7z", {{"game.exe", {std::string(70000, 'M')}}}, "-m0=BCJ -m1=PPMd");
             VersionOf("p.7z");
         },
         {"Launcher/dat/p.7z: the launcher cannot install it", "(named by vsl.evp version 2)"}},
        {"the ARM64 filter",
         [this] {
             // The filter is forced by option, since a file of plain A's is no executable that
             // 7-Zip would choose it for.
             Archive("arm.7z", {{"lib.so", {std::string(70000, 'A')}}}, "-mf=ARM64");
             VersionOf("arm.7z");
         },
         {"Launcher/dat/arm.7z: the launcher cannot install it"}},
        {"Deflate64",
         [this] {
             Archive("d64.7z", {{"a.txt", {std::string(7000, 'd')}}}, "-m0=Deflate64");
             VersionOf("d64.7z");
         },
         {"Launcher/dat/d64.7z: the launcher cannot install it"}},
        {"encryption",
         [this] {
             // A password given without the header option encrypts the contents and leaves the
             // file names readable, so the archive can still be listed and the refusal has to come
             // from the encrypted data.
             Archive("enc.7z", {{"a.txt", {"secret"}}}, "-psecret");
             VersionOf("enc.7z");
         },
         {"Launcher/dat/enc.7z: the launcher cannot install it"}},
        {"a link",
         [this] {
             WriteRaw7z(Dat("link.7z"), {{"a.txt", "a"}, {"l", "", "/etc/passwd"}});
             VersionOf("link.7z");
         },
         {"Launcher/dat/link.7z: the launcher cannot install it"}},
        {"a name leading out of the folder",
         [this] {
             // The name goes straight to the archive writer. Archive() would first create the file
             // on disk, and "../evil.txt" would land outside its source folder.
             WriteHand7z(Dat("dots.7z"), {{"../evil.txt", "x"}});
             VersionOf("dots.7z");
         },
         {"Launcher/dat/dots.7z: the launcher cannot install it"}},
        {"an absolute name",
         [this] {
             WriteHand7z(Dat("abs.7z"), {{"/tmp/evil.txt", "x"}});
             VersionOf("abs.7z");
         },
         {"Launcher/dat/abs.7z: the launcher cannot install it"}},
        {"a file inside something stored as a file",
         [this] {
             // On disk "a" cannot be a file and a folder at once, so this pair cannot come from a
             // source tree and is written by hand too.
             WriteHand7z(Dat("clash.7z"), {{"a", "x"}, {"a/b", "y"}});
             VersionOf("clash.7z");
         },
         {"Launcher/dat/clash.7z: the launcher cannot install it"}},
        {"a damaged archive",
         [this] {
             std::string bytes = ReadFile(Dat("patch1.7z"));
             // A 7z archive keeps its index at the end, so cutting off the second half loses the
             // list of entries. patch1.7z is already version 1, so the version list needs no edit.
             bytes.resize(bytes.size() / 2);
             WriteFile(Dat("patch1.7z"), bytes);
         },
         {"Launcher/dat/patch1.7z: the launcher cannot install it"}},
        {"a file-check checksum that does not match the repair archive",
         [this] {
             // The checksum has the right form, eight upper-case hex digits, and the wrong value.
             // It therefore passes the format check and fails when compared with the file inside
             // the repair archive.
             WriteFile(Lists("ipl.evp"),
                       "\"bin/engine.dll\" \"0BADC0DE\" \"fix_bin_engine.dll.7z\"");
         },
         {"ipl.evp file check 1 \"bin/engine.dll\": \"bin/engine.dll\" in "
          "fix_bin_engine.dll.7z has checksum"}},
        {"a repair archive without the file",
         [this] {
             // A well-formed checksum and an existing archive leave the absent path as the one
             // fault.
             WriteFile(Lists("ipl.evp"),
                       "\"bin/other.dll\" \"" + Crc("x") + "\" \"fix_bin_engine.dll.7z\"");
         },
         {"Launcher/dat/fix_bin_engine.dll.7z: holds no \"bin/other.dll\""}},
        {"an item table that does not match the server's checksum",
         [this] { WriteFile(Lists("svl.evp"), "\"S\" \"0BADC0DE\" \"-s1\" \"item_s1.7z\""); },
         {"svl.evp server 1 \"S\": \"local/common/table/item_1.csv\" in item_s1.7z has "
          "checksum"}},
        {"a file-check path leading out of the game folder",
         [this] {
             // The backslash has to count as a path separator here. On Linux alone,
             // "..\engine.dll" would be an ordinary file name and lead nowhere.
             WriteFile(Lists("ipl.evp"),
                       "\"..\\engine.dll\" \"12345678\" \"fix_bin_engine.dll.7z\"");
         },
         {"ipl.evp file check 1 \"..\\engine.dll\": file path \"..\\engine.dll\": path leads out "
          "of the folder"}},
        {"a server list that is not UTF-8",
         [this] {
             // The byte 0xFF never occurs in UTF-8. The opening quote and the S before it are the
             // two valid bytes that the message counts.
             WriteFile(Lists("svl.evp"), "\"S\xff\" \"" + Crc(item) + "\" \"-s1\" \"item_s1.7z\"");
         },
         {"svl.evp: the text is not valid UTF-8 after its first 2 bytes"}},
        {"a NUL byte in the version list",
         [this] { WriteFile(Lists("vsl.evp"), std::string("\"patch1.7z\"\0\"x.7z\"", 19)); },
         {"vsl.evp: a NUL byte at offset 11"}},
        {"a missing list", [this] { fs::remove(Lists("ipl.evp")); }, {"Launcher/ipl.evp: missing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restoring comes before breaking, so faults do not add up from row to row and an archive
        // cut or deleted by one row is whole again for the next.
        Restore();
        c.breakIt();
        EXPECT_EQ(Publish("verify " + Q(Site())), 1) << out;
        // The text is searched for in the whole output, so further problem lines, or another order
        // of them, do not fail the row.
        for (const auto& e : c.expected) EXPECT_NE(out.find(e), std::string::npos) << out;
    }
}

TEST_F(Verify, ReadsASiteOverHttpAsTheLauncherDoes) {
    TestServer server(Site());
    EXPECT_EQ(Publish("verify " + server.base()), 0) << out;
    // The address may be that of the site or of its Launcher folder, with a trailing slash; both
    // must lead to the same lists.
    EXPECT_EQ(Publish("verify " + server.base() + "/Launcher/"), 0) << out;
    // The file is deleted while the server runs, so the next request for it gets a 404.
    fs::remove(Dat("patch1.7z"));
    EXPECT_EQ(Publish("verify " + server.base()), 1) << out;
    // Over HTTP a problem is located by its full URL, where a site on disk gives a path beginning
    // with Launcher/.
    EXPECT_NE(out.find(server.base() + "/Launcher/dat/patch1.7z: "), std::string::npos) << out;
    EXPECT_NE(out.find("404"), std::string::npos) << out;
}

TEST_F(Verify, WritingCommandsRefuseWhatWouldBreakAListAndChangeNothing) {
    const std::string servers = ReadFile(Lists("svl.evp"));
    const std::string checks = ReadFile(Lists("ipl.evp"));
    // This local hides the fixture's member of the same name: here item is the table's path quoted
    // for the shell, not its contents.
    const std::string item = Q(game / "local/common/table/item_1.csv");
    // The single quotes are for the shell, so the tool receives the name A "B" with its double
    // quotes. A double quote delimits fields in the lists and cannot be part of one.
    EXPECT_EQ(
        Publish("server " + Q(Site()) + " --name 'A \"B\"' --item-table " + item + " --arg x"), 1);
    EXPECT_NE(out.find("double quote"), std::string::npos) << out;
    EXPECT_EQ(
        Publish("server " + Q(Site()) + " --name A --item-table " + item + " --arg 'say \"hi\"'"),
        1);
    // SetUp already added the server S, so S2 to S10 bring the list to exactly ten, the most the
    // launcher reads.
    for (int i = 2; i <= 10; ++i)
        ASSERT_EQ(Publish("server " + Q(Site()) + " --name S" + std::to_string(i) +
                          " --item-table " + item + " --arg x"),
                  0)
            << out;
    const std::string ten = ReadFile(Lists("svl.evp"));
    // Counts whatever lies in the archive folder, so a leftover temporary file would show up as
    // well as an archive.
    const auto datCount = [&] {
        return std::distance(fs::directory_iterator(Site() / "Launcher/dat"),
                             fs::directory_iterator());
    };
    const auto archives = datCount();
    EXPECT_EQ(Publish("server " + Q(Site()) + " --name S11 --item-table " + item + " --arg x"), 1);
    EXPECT_NE(out.find("ten servers"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(Lists("svl.evp")), ten);
    EXPECT_EQ(datCount(), archives);  // no archive left behind either
    // Shows that the nine additions did change the list, so the comparison with ten above was not
    // made against a file nobody had written to.
    EXPECT_NE(ten, servers);

    // Eleven file checks in one go: none is written.
    std::string paths;
    // The list already holds the check for bin/engine.dll, so these ten make eleven. Nine of them
    // would have fitted, which is why the list is compared with its old text: a partly carried out
    // command would show.
    for (int i = 0; i < 10; ++i) {
        WriteFile(game / ("f" + std::to_string(i)), std::to_string(i));
        paths += " f" + std::to_string(i);
    }
    EXPECT_EQ(Publish("check " + Q(Site()) + " --game " + Q(game) + paths), 1);
    EXPECT_NE(out.find("more than ten file checks"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(Lists("ipl.evp")), checks);
    EXPECT_EQ(Publish("check " + Q(Site()) + " --game " + Q(game) + " ../etc/passwd"), 1);

    // A hundred versions already: no 101st.
    std::string versions;
    // The limit counts records, not different archives, so one existing archive named a hundred
    // times is enough to reach it.
    for (int i = 0; i < 100; ++i) versions += "\"patch1.7z\"\r\n";
    WriteFile(Lists("vsl.evp"), versions);
    EXPECT_EQ(Publish("version " + Q(Site()) + " --from " + Q(work / "empty") + " --to " + Q(game)),
              1);
    EXPECT_NE(out.find("hundred versions"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(Lists("vsl.evp")), versions);

    // A list someone broke by hand is not written over.
    WriteFile(Lists("svl.evp"), "\"a\" \"b\" \"c");
    EXPECT_EQ(Publish("server " + Q(Site()) + " --name A --item-table " + item + " --arg x"), 1);
    // Other refusals exit with 1 too, so the message is what shows that the broken list was the
    // cause.
    EXPECT_NE(out.find("repair the list first"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(Lists("svl.evp")), "\"a\" \"b\" \"c");
}

// Here the command is a finished string, put together while the table is built and before any
// row's prepare runs. Folders it names must therefore exist by then or be made by prepare.
struct UnfinishedWrite {
    const char* name;
    std::function<void()> prepare;
    std::string command;                // after "zorv-publish "
    std::string env;                    // in front of the command
    std::vector<std::string> expected;  // each must appear in the output
};

// A command that cannot finish (checked before any work, or found when what it made is checked)
// exits 1 and leaves the site exactly as it was: no archive, no list, no signature, no temporary.
TEST_F(Verify, WritingCommandsThatCannotFinishChangeNothing) {
    const std::string site = Q(Site());
    const std::string item = Q(game / "local/common/table/item_1.csv");
    const std::string key = Q(work / "publisher.key");
    Keygen(work / "publisher.key");
    // The file exists and can be read, so the failure has to come from its contents and not from a
    // missing path.
    WriteFile(work / "not-a.key", "not a key\n");
    // The game with one file more, in a folder of its own.
    const auto next = [this](const std::string& dir) {
        // fs::copy fails on files that exist, so each folder name can be used once. Most rows call
        // this while the table is built; the v-swap row calls it in prepare and spells out the
        // path in its command.
        fs::copy(game, work / dir, fs::copy_options::recursive);
        WriteFile(work / dir / "data/new.txt", "new in " + dir + "\n");
        return Q(work / dir);
    };
    // The target of the links below. Its text differs from anything in the game, so following a
    // link would put foreign bytes into an archive.
    WriteTree(work / "outside", {{"game.ini", {"from outside the game\n"}}});
    const std::vector<UnfinishedWrite> cases = {
        {"a file check under a linked folder",
         [&] {
             // cfg/game.ini leads to a regular file and its parent folder is the link. Looking at
             // the last part of the path alone would miss it.
             WriteTree(work / "linked", {{"bin/engine.dll", {"x"}}});
             fs::create_symlink(work / "outside", work / "linked/cfg");
         },
         "check " + site + " --game " + Q(work / "linked") + " cfg/game.ini",
         "",
         {"cfg: a link"}},
        {"a folder on the way swapped for a link while the archive is made",
         [&] {
             // cfg is a real folder when the command starts, so a check made up front finds
             // nothing wrong. The link replaces it through the commands given to SevenZipAround,
             // and it also leads to a game.ini, so the path still resolves.
             WriteTree(work / "swap", {{"cfg/game.ini", {"inside\n"}}});
         },
         "check " + site + " --game " + Q(work / "swap") + " cfg/game.ini",
         SevenZipAround("rm -r " + Q(work / "swap/cfg") + " && ln -s " + Q(work / "outside") + " " +
                        Q(work / "swap/cfg")),
         {"7zz failed"}},
        {"a new file swapped for a link while the archive is made, and back",
         [&] { next("v-swap"); },
         "version " + site + " --from " + Q(game) + " --to " + Q(work / "v-swap"),
         SevenZipAround("mv " + Q(work / "v-swap/data/new.txt") + " " + Q(work / "new.txt") +
                            " && ln -s " + Q(work / "outside/game.ini") + " " +
                            Q(work / "v-swap/data/new.txt"),
                        "rm " + Q(work / "v-swap/data/new.txt") + " && mv " + Q(work / "new.txt") +
                            " " + Q(work / "v-swap/data/new.txt")),
         {"Launcher/dat/patch2.7z: the launcher cannot install it", "nothing was changed"}},
        {"a --key file that holds no key",
         [&] {},
         "version " + site + " --from " + Q(game) + " --to " + next("v-badkey") + " --key " +
             Q(work / "not-a.key"),
         "",
         {"--key"}},
        {"a version signed on a site whose files carry no signature",
         [&] {},
         "version " + site + " --from " + Q(game) + " --to " + next("v-key") + " --key " + key,
         "",
         {"Launcher/vsl.evp.sig: không tìm thấy chữ ký",
          "Launcher/dat/patch1.7z.sig: không tìm thấy chữ ký", "zorv-publish sign "}},
        {"a server signed on a site whose files carry no signature",
         [&] {},
         "server " + site + " --name S2 --item-table " + item + " --arg -s2 --key " + key,
         "",
         {"Launcher/svl.evp.sig: không tìm thấy chữ ký", "zorv-publish sign "}},
        {"a file check signed on a site whose files carry no signature",
         [&] {},
         "check " + site + " --game " + Q(game) + " data/a.txt --key " + key,
         "",
         {"Launcher/ipl.evp.sig: không tìm thấy chữ ký", "zorv-publish sign "}},
        {"a version on a site that names a missing archive",
         [&] { fs::remove(Dat("fix_bin_engine.dll.7z")); },
         "version " + site + " --from " + Q(game) + " --to " + next("v-missing"),
         "",
         {"Launcher/dat/fix_bin_engine.dll.7z: missing", "nothing was changed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        c.prepare();
        // Taken after prepare, because a row may itself change the site, as the one that deletes a
        // repair archive does. The comparison then covers what the command did and nothing else.
        const auto before = Contents(Site());
        EXPECT_EQ(Publish(c.command, c.env), 1) << out;
        for (const auto& e : c.expected) EXPECT_NE(out.find(e), std::string::npos) << out;
        EXPECT_EQ(Contents(Site()), before) << out;
    }
}

// 7-Zip on its own puts the ARM64 filter on ARM64 executables, which the launcher's extractor
// cannot read: the tool's archives must not, and must keep Unix modes.
TEST_F(Verify, ArchivesHoldOnlyWhatTheExtractorReadsAndKeepModes) {
    // The literal is split after \x7f because E is a hex digit and would be read as part of the
    // escape. The parts add up to a 64-byte header: 7 + 9 bytes here and 8 + 40 next.
    std::string elf = std::string(
                          "\x7f"
                          "ELF\x02\x01\x01",
                          7) +
                      std::string(9, '\0');
    // The length is passed because the literal contains zero bytes, at which a string built from a
    // plain pointer would stop.
    elf += std::string("\x02\x00\xb7\x00\x01\x00\x00\x00", 8) + std::string(40, '\0');
    for (int i = 0; i < 50000; ++i) elf += std::string("\x1f\x20\x03\xd5", 4);
    fs::copy(game, work / "arm", fs::copy_options::recursive);
    // Written into a copy of the game, so lib/game.so is the one difference and the new archive is
    // about that file. Mode 0750 is what the listing must show below as -rwxr-x---.
    WriteTree(work / "arm", {{"lib/game.so", {elf, 0750}}});
    ASSERT_EQ(Publish("version " + Q(Site()) + " --from " + Q(game) + " --to " + Q(work / "arm")),
              0)
        << out;
    // The -slt option prints the technical details of each entry, among them the method and the
    // attributes checked below.
    ASSERT_EQ(RunCommand("7zz l -slt " + Q(Dat("patch2.7z")) + " >" + Q(work / "l.txt")), 0);
    const std::string listing = ReadFile(work / "l.txt");
    EXPECT_EQ(listing.find("ARM64"), std::string::npos) << listing;
    // Finding the method also shows that the listing has content; in an empty one the search for
    // ARM64 would find nothing and pass.
    EXPECT_NE(listing.find("Method = LZMA2"), std::string::npos) << listing;
    EXPECT_NE(listing.find("-rwxr-x---"), std::string::npos) << listing;
}

TEST_F(Verify, LinksInANewVersionAreRefused) {
    fs::create_directories(work / "linked");
    // An ordinary file lies beside the link, so the folder is not empty and the refusal is due to
    // the link.
    WriteFile(work / "linked/a.txt", "a");
    fs::create_symlink("/etc/passwd", work / "linked/pw");
    EXPECT_EQ(
        Publish("version " + Q(Site()) + " --from " + Q(game) + " --to " + Q(work / "linked")), 1);
    EXPECT_NE(out.find("links and special files cannot be published"), std::string::npos) << out;
    // The list still has the single record SetUp gave it, so no second version was added.
    EXPECT_EQ(ReadFile(Lists("vsl.evp")), "\"patch1.7z\"\r\n");
}

// A version holding a name the launcher keeps for itself, a short name, or two names one file
// system folds together is refused before any work: the site stays as it was.
TEST_F(Verify, NamesTheLauncherWouldRefuseAreNotPublished) {
    // Rows with two files test names that clash with each other; the others test a name refused by
    // itself. In the άλφα row the folders clash while the files inside have different names.
    const struct {
        const char* what;
        std::vector<std::string> files;
        const char* expected;
    } cases[] = {
        {"the site's serial", {".zorv-site-serial"}, "keeps for itself"},
        {"the installed manifest", {"data/a.txt", ".zorv-manifest"}, "keeps for itself"},
        {"the version file", {"game.ver"}, "keeps for itself"},
        {"the download folder in capitals", {".ZORV-DOWNLOADS/x.txt"}, "keeps for itself"},
        {"the run lock in capitals", {".ZORV-LOCK"}, "keeps for itself"},
        {"the log", {"launcher.log"}, "keeps for itself"},
        {"a short name", {"_ZOR~UGP/y.txt"}, "short name"},
        {"a device", {"data/CONIN$"}, "device name"},
        {"ґ and Ґ", {"ґанок.txt", "Ґанок.txt"}, "only in case"},
        {"ά and Ά", {"άλφα/a.txt", "Άλφα/b.txt"}, "only in case"},
        {"fullwidth Latin", {"ａ.txt", "Ａ.txt"}, "only in case"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path tree = work / "refused";
        // All rows share this folder, so a refused name left from the row before would cause the
        // refusal in place of the row's own.
        fs::remove_all(tree);
        // The pairs that differ in case need a case-sensitive file system under the test.
        // Elsewhere the second write could land on the first file and leave no clash to find.
        for (const std::string& file : c.files) WriteFile(tree / file, "x");
        const auto before = Contents(Site());
        // The tree lacks the game's files, but dropping files does not make a version fail, so
        // exit 1 comes from the names. The site is not restored between rows because each refusal
        // must leave it unchanged.
        EXPECT_EQ(Publish("version " + Q(Site()) + " --from " + Q(game) + " --to " + Q(tree)), 1)
            << out;
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        EXPECT_NE(out.find("the launcher would refuse this version"), std::string::npos) << out;
        EXPECT_EQ(Contents(Site()), before);
    }
}

}  // namespace
