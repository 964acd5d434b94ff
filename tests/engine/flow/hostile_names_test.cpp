// Names a hostile update server gives, through the whole update on a real server: archive names
// in the three lists that would lead out of the download folder, and archives whose entries
// name the launcher's own files or fold together on Windows. Nothing outside the game folder
// may change, and nothing of such an archive may be installed.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "base/utf8_path.h"
#include "flow/status_texts.h"
#include "update_fixture.h"

namespace fs = std::filesystem;

namespace {

// Every folder and file under `root` (path -> content, "<folder>" for a folder).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string rel = Utf8FromPath(it->path().lexically_relative(root));
        tree[rel] = it->is_directory() ? "<folder>" : ReadFile(it->path());
    }
    return tree;
}

// `text` inside double quotes for the shell, each backslash kept.
std::string ShellDoubleQuoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"' || c == '$' || c == '`') out += '\\';
        out += c;
    }
    return out + "\"";
}

struct HostileNames : UpdateFixture {
    TempDir outer;  // holds the game folder and the player's files beside it
    const fs::path gameDir = outer / "game";

    void SetUp() override {
        UpdateFixture::SetUp();
        WriteFile(outer / "victim.txt", "the player's own file");
        WriteFile(outer / "other/keep.dll", "another program's file");
        WriteFile(gameDir / "victim.txt", "a file of the game");
        WriteFile(gameDir / "game.ver", "0");
    }

    UpdateContext GameContext() {
        UpdateContext ctx = Context();
        ctx.gameDir = gameDir;
        return ctx;
    }

    // Serves the bytes of archive `from` under `name` exactly as the list writes it (a file of
    // that name on the server's side, backslashes and all).
    void ServeAs(const std::string& from, const std::string& name) {
        const std::string command = "cp '" + ArchivePath(from).string() + "' " + OnServer(name);
        ASSERT_EQ(RunCommand(command), 0) << command;
    }

    // Removes what ServeAs put there: a Windows program cannot remove a file whose name holds
    // a backslash on the server's side (under Wine it has no Windows name to reach it by).
    void StopServing(const std::string& name) { RunCommand("rm -f " + OnServer(name)); }

    std::string OnServer(const std::string& name) {
        return "'" + (site / "Launcher/dat").string() + "'/" + ShellDoubleQuoted(name);
    }

    // Makes archive `name` with 7-Zip and renames its entries to `entries` with `7zz rn`, so
    // that names no file system here could hold side by side are stored as they are.
    void MakeRenamedArchive(const std::string& name, const std::vector<std::string>& entries) {
        std::map<std::string, std::string> files;
        for (std::size_t i = 0; i < entries.size(); ++i)
            files["e" + std::to_string(i)] = "entry " + std::to_string(i);
        MakeArchive(name, files);
        std::string command =
            "LC_ALL=C.UTF-8 7zz rn -bso0 -bsp0 '" + ArchivePath(name).string() + "'";
        for (std::size_t i = 0; i < entries.size(); ++i)
            command += " e" + std::to_string(i) + " " + ShellDoubleQuoted(entries[i]);
        ASSERT_EQ(RunCommand(command), 0) << command;
    }

    bool AnyArchiveRequested() {
        for (const std::string& path : server.RequestedPaths())
            if (path.rfind("/Launcher/dat/", 0) == 0) return true;
        return false;
    }
};

}  // namespace

TEST_F(HostileNames, ArchiveNamesFromEveryListNeverLeaveTheDownloadFolder) {
    MakeArchive("good.7z", {{"planted.txt", "the server's file"}});
    // Absolute paths as this system writes them, into the folder beside the game.
#ifdef _WIN32
    const std::string outerPath = outer.path().string();
#else
    std::string outerPath = "Z:" + outer.path().string();
    for (char& c : outerPath)
        if (c == '/') c = '\\';
#endif
    const std::string pid = std::to_string(::getpid());
    const std::string driveRelative = "C:zorv-planted-" + pid + ".dll";
    const std::string hostile[] = {
        "..\\..\\victim.txt",  // beside the game folder
        "..\\victim.txt",      // the game's own file
        "sub\\..\\..\\..\\victim.txt",
        "..\\..\\other\\keep.dll",
        outerPath + "\\planted.dll",           // a drive
        "\\\\?\\" + outerPath + "\\long.dll",  // the long form
        outerPath.substr(2) + "\\rooted.dll",  // the current drive's root
        driveRelative,                         // the current folder of drive C:
        "victim.txt:stream",
        "planted.7z.",
    };
    const auto outsideBefore = Snapshot(outer.path());
    for (const std::string& name : hostile) {
        ServeAs("good.7z", name);
        const struct {
            const char* list;
            std::string servers, files, versions;
        } sources[] = {
            {"vsl.evp", OneServer("item"), "", "\"" + name + "\""},
            {"ipl.evp", OneServer("item"), "\"local/x.txt\" \"DEADBEEF\" \"" + name + "\"", ""},
            {"svl.evp", "\"Máy chủ\" \"DEADBEEF\" \"-s1\" \"" + name + "\"", "", ""},
        };
        for (const auto& s : sources) {
            SCOPED_TRACE(std::string(s.list) + ": " + name);
            server.Reset();
            SetLists(s.servers, s.files, s.versions);
            g_nServer = 1;
            EXPECT_EQ(UpdateThreadProc(GameContext()), FlowResult::Failed) << ui.LastStatus();
            EXPECT_EQ(ui.LastStatus().rfind(status::kBadArchiveName, 0), 0u) << ui.LastStatus();
            EXPECT_FALSE(AnyArchiveRequested());  // refused before any request
            EXPECT_EQ(Snapshot(outer.path()), outsideBefore);
            std::error_code ec;
            EXPECT_FALSE(fs::exists(fs::absolute(PathFromUtf8(driveRelative), ec)));
            EXPECT_FALSE(fs::exists(gameDir / "planted.txt"));
        }
        StopServing(name);
    }
}

TEST_F(HostileNames, ArchivesNamingTheLaunchersOwnOrFoldingTogetherInstallNothing) {
    const struct {
        const char* what;
        std::vector<std::string> entries;
    } cases[] = {
        {"the download folder in capitals", {".ZORV-DOWNLOADS/x.txt"}},
        {"the run lock in capitals", {".ZORV-LOCK"}},
        {"the download folder's short name under Wine", {"_ZOR~UGP/y.txt"}},
        {"a short name on NTFS", {"ZORV-D~1/y.txt"}},
        {"a staging folder kept", {".zorv-staging-keep/z.txt"}},
        {"the installed manifest", {"data/a.txt", ".zorv-manifest"}},
        {"the site's serial", {".Zorv-Site-Serial"}},
        {"the version file", {"GAME.VER"}},
        {"the log", {"Launcher.log.1"}},
        {"ґ and Ґ", {"ґанок.txt", "Ґанок.txt"}},
        {"ά and Ά in folders", {"άλφα/a.txt", "Άλφα/b.txt"}},
        {"final sigma", {"λόγος.txt", "λόγοσ.txt"}},
        {"fullwidth Latin", {"ａ.txt", "Ａ.txt"}},
        {"Armenian", {"բառ.txt", "ԲԱՌ.txt"}},
        {"Cyrillic Extended", {"ꙁ.txt", "Ꙁ.txt"}},
        {"Latin Extended-B", {"ƀǆ.txt", "ɃǄ.txt"}},
    };
    const auto outsideBefore = Snapshot(outer.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeRenamedArchive("p.7z", c.entries);
        server.Reset();
        SetLists(OneServer("item"), "", "\"p.7z\"");
        EXPECT_EQ(UpdateThreadProc(GameContext()), FlowResult::Failed) << ui.LastStatus();
        EXPECT_EQ(ui.LastStatus().rfind(status::kExtractFailed, 0), 0u) << ui.LastStatus();
        EXPECT_EQ(ui.LastStatus().find("File exists"), std::string::npos) << ui.LastStatus();
        EXPECT_EQ(Snapshot(outer.path()), outsideBefore);  // the game folder included
    }
    // The folder still updates: nothing of the launcher's was taken.
    MakeArchive("good.7z", {{"data/new.txt", "new"}});
    SetLists(OneServer("item"), "", "\"good.7z\"");
    g_nServer = 1;
    WriteFile(gameDir / kItemTablePath, "item");
    EXPECT_EQ(UpdateThreadProc(GameContext()), FlowResult::UpToDate) << ui.LastStatus();
    EXPECT_EQ(ReadFile(gameDir / "data/new.txt"), "new");
    EXPECT_EQ(ReadFile(gameDir / "game.ver"), "1");
}
