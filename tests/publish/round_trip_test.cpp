// A site made with zorv-publish, served over HTTP, brings real game folders up to date through
// the real zorv-update: byte for byte, permissions included, and the right item table.
#include <sys/stat.h>

#include <random>

#include "publish_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string Table(int rows, const std::string& tag) {
    std::string out = "id,name,price\n";
    for (int i = 0; i < rows; ++i)
        out += std::to_string(i) + ",Vật phẩm " + tag + " " + std::to_string(i) + "," +
               std::to_string(i * 7 % 1000) + "\n";
    return out;
}

// Folders and files of `root` (relative path -> type, mode, bytes), links refused.
struct Seen {
    bool directory;
    mode_t mode;
    std::string bytes;
};
std::map<std::string, Seen> Snapshot(const fs::path& root) {
    std::map<std::string, Seen> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        EXPECT_EQ(::lstat(e.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) << e.path();
        const std::string rel = e.path().lexically_relative(root).generic_string();
        out[rel] = {S_ISDIR(st.st_mode), st.st_mode & 07777,
                    S_ISREG(st.st_mode) ? ReadFile(e.path()) : std::string()};
    }
    return out;
}

// What the update leaves besides the game's own files.
bool UpdaterOwn(const std::string& rel) {
    for (const char* prefix : {"game.ver", "local", ".zorv-"})
        if (rel.rfind(prefix, 0) == 0) return true;
    return false;
}

class RoundTrip : public PublishFixture {
protected:
    GameTree oldTree, newTree;
    fs::path oldDir = work / "v1", newDir = work / "v2", empty = work / "empty";
    std::string item1 = Table(40, "một"), item2 = Table(50, "hai");

    void SetUp() override {
        oldTree = {
            {"bin/game.exe", {RandomBytes(300000, 1), 0755}},
            {"data/table.csv", {Table(2000, "cũ")}},
            {"data/keep.txt", {"unchanged\n"}},
            {"data/old-only.txt", {"gone in v2\n"}},
            {"readme.txt", {"v1\n", 0640}},
        };
        newTree = oldTree;
        newTree.erase("data/old-only.txt");
        newTree["bin/game.exe"] = {RandomBytes(300000, 2), 0755};  // same size, other bytes
        newTree["data/table.csv"] = {Table(2100, "mới")};
        newTree["data/mới/bảng giá.csv"] = {Table(30, "giá"), 0600};
        newTree["tools/run.sh"] = {"#!/bin/sh\necho run\n", 0750};
        newTree["private/key.dat"] = {RandomBytes(1000, 3), 0600};
        WriteTree(oldDir, oldTree);
        WriteTree(newDir, newTree);
        fs::permissions(newDir / "private", fs::perms(0700));
        fs::create_directories(empty);
        WriteFile(work / "item1.csv", item1);
        WriteFile(work / "item2.csv", item2);

        ASSERT_EQ(Publish("init " + Q(Site())), 0) << out;
        ASSERT_EQ(Publish("version " + Q(Site()) + " --from " + Q(empty) + " --to " + Q(oldDir)), 0)
            << out;
        ASSERT_EQ(Publish("version " + Q(Site()) + " --from " + Q(oldDir) + " --to " + Q(newDir)),
                  0)
            << out;
        EXPECT_NE(out.find("data/old-only.txt"), std::string::npos) << out;  // the warning
        ASSERT_EQ(Publish("server " + Q(Site()) + " --name 'Rồng Thiêng' --item-table " +
                          Q(work / "item1.csv") + " --arg '-server 1'"),
                  0)
            << out;
        ASSERT_EQ(Publish("server " + Q(Site()) + " --name 'Phượng Hoàng' --item-table " +
                          Q(work / "item2.csv") + " --arg '-server 2'"),
                  0)
            << out;
        ASSERT_EQ(Publish("check " + Q(Site()) + " --game " + Q(newDir) + " bin/game.exe"), 0)
            << out;
    }

    int Update(const fs::path& game, TestServer& server) {
        const int status = RunCommand(
            std::string(ZORV_UPDATE_BINARY) + " --base-url " + server.base() + " --dir " + Q(game) +
            " --server 2 --no-launch >" + Q(work / "update.txt") + " 2>&1");
        out = ReadFile(work / "update.txt");
        return status;
    }

    // The game folder holds exactly the new version's files, with their bytes and modes.
    void ExpectNewVersion(const fs::path& game) {
        auto want = Snapshot(newDir);
        auto got = Snapshot(game);
        for (auto it = got.begin(); it != got.end();)
            it = UpdaterOwn(it->first) ? got.erase(it) : std::next(it);
        std::vector<std::string> wantNames, gotNames;
        for (const auto& [rel, s] : want) wantNames.push_back(rel);
        for (const auto& [rel, s] : got) gotNames.push_back(rel);
        // data/old-only.txt stays for a player who had it: a patch cannot delete.
        std::erase(gotNames, "data/old-only.txt");
        ASSERT_EQ(gotNames, wantNames);
        for (const auto& [rel, s] : want) {
            EXPECT_EQ(got[rel].directory, s.directory) << rel;
            EXPECT_TRUE(got[rel].bytes == s.bytes) << rel << " differs";
        }
        for (const auto& [rel, s] : want)  // modes: the extractor's part
            EXPECT_EQ(got[rel].mode, s.mode)
                << rel << std::oct << " mode " << got[rel].mode << " instead of " << s.mode;
        EXPECT_EQ(ReadFile(game / "local/common/table/item_1.csv"), item2);
        EXPECT_EQ(ReadFile(game / "game.ver"), "2");
    }
};

TEST_F(RoundTrip, OldAndEmptyFoldersReachTheNewVersionAndTheChosenServersItemTable) {
    EXPECT_EQ(ReadFile(Site() / "Launcher/vsl.evp"), "\"patch1.7z\"\r\n\"patch2.7z\"\r\n");
    TestServer server(Site());

    // A player on version 1, who also has the file the new version no longer ships.
    const fs::path player1 = work / "player1";
    WriteTree(player1, oldTree);
    WriteFile(player1 / "game.ver", "1");
    ASSERT_EQ(Update(player1, server), 0) << out;
    ExpectNewVersion(player1);

    // A new player: both versions.
    const fs::path player2 = work / "player2";
    fs::create_directories(player2);
    ASSERT_EQ(Update(player2, server), 0) << out;
    ExpectNewVersion(player2);

    // A damaged file is repaired by its file check; nothing else is fetched again.
    WriteFile(player2 / "bin/game.exe", "damaged");
    server.Reset();
    ASSERT_EQ(Update(player2, server), 0) << out;
    ExpectNewVersion(player2);
    const auto fetched = server.RequestedPaths();
    EXPECT_EQ(std::count_if(fetched.begin(), fetched.end(),
                            [](const std::string& p) { return p.find("/dat/") != p.npos; }),
              1);
}

TEST_F(RoundTrip, ListsAreWrittenAsTheLauncherReadsThemAndRecordsKeepTheirPlace) {
    const std::string crc1 = "\"Rồng Thiêng\" \"";
    std::string servers = ReadFile(Site() / "Launcher/svl.evp");
    EXPECT_EQ(servers.rfind(crc1, 0), 0u) << servers;
    EXPECT_NE(servers.find("\" \"-server 1\" \"item_s1.7z\"\r\n\"Phượng Hoàng\""),
              std::string::npos)
        << servers;

    // Replacing the first server keeps it first; its new table goes into a new archive.
    WriteFile(work / "item3.csv", Table(10, "ba"));
    ASSERT_EQ(Publish("server " + Q(Site()) + " --name 'Rồng Thiêng' --item-table " +
                      Q(work / "item3.csv") + " --arg '-server 1 -new'"),
              0)
        << out;
    servers = ReadFile(Site() / "Launcher/svl.evp");
    EXPECT_EQ(servers.rfind(crc1, 0), 0u) << servers;
    EXPECT_NE(servers.find("\"-server 1 -new\" \"item_s1_2.7z\"\r\n\"Phượng Hoàng\""),
              std::string::npos)
        << servers;
    EXPECT_TRUE(fs::exists(Site() / "Launcher/dat/item_s1.7z"));  // players may still fetch it

    EXPECT_EQ(ReadFile(Site() / "Launcher/ipl.evp").rfind("\"bin/game.exe\" \"", 0), 0u);
    EXPECT_EQ(Publish("verify " + Q(Site())), 0) << out;
}

}  // namespace
