// Delivery by content end to end: sites made by zorv-publish (manifests, objects, deltas, the site
// record), served on 127.0.0.1 by the test server, and game folders brought up to date, checked
// and repaired by the real zorv-update.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <thread>

#include "delivery/folder_record.h"
#include "delivery/hash_text.h"
#include "delivery/site_paths.h"
#include "delivery/zstd_frames.h"
#include "files/run_lock.h"
#include "flow/delivery_texts.h"
#include "flow/status_texts.h"
#include "publish_fixture.h"
#include "signature/content_hash.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPiece = 1 << 20;

std::string Table(int rows, const std::string& tag) {
    std::string out = "id,name\n";
    for (int i = 0; i < rows; ++i) out += std::to_string(i) + ",Vật phẩm " + tag + "\n";
    return out;
}

// Every file and folder under `root` but the updater's own (relative path -> mode and bytes).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = e.path().lexically_relative(root).generic_string();
        if (rel.rfind(".zorv-", 0) == 0 || rel == "game.ver" || rel.rfind("local", 0) == 0)
            continue;
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        out[rel] = std::to_string(st.st_mode & 07777) +
                   (S_ISREG(st.st_mode) ? ":" + ReadFile(e.path()) : std::string("/"));
    }
    return out;
}

class DeliverySite : public PublishFixture {
protected:
    GameTree v1, v2;
    fs::path empty = work / "empty", dir1 = work / "v1", dir2 = work / "v2";
    std::string key;  // " --key FILE" when the site is signed
    std::string update;

    void SetUp() override {
        const std::string big = RandomBytes(5 * kPiece + 1234, 7);
        v1 = {
            {"data/big.dat", {big}},
            {"bin/game.exe", {RandomBytes(400000, 8), 0755}},
            {"data/table.csv", {Table(3000, "một")}},
            {"data/gone.txt", {"only in v1\n"}},
            {"settings.ini", {"volume=5\n", 0600}},
        };
        v2 = v1;
        std::string changed = big;
        changed.replace(2 * kPiece + 100, 12, "rewritten!!!");  // inside one piece
        v2["data/big.dat"] = {changed};
        v2["data/table.csv"] = {Table(3000, "một") + "3000,mới\n"};
        v2.erase("data/gone.txt");
        v2["data/mới/new.txt"] = {"new in v2\n"};
        WriteTree(dir1, v1);
        WriteTree(dir2, v2);
        fs::create_directories(empty);
        WriteFile(work / "item.csv", Table(5, "item"));
    }

    void PublishBoth(const std::string& keyOption = "") {
        key = keyOption;
        // The player's own files named once at init, more at a version: both kept on the site.
        ASSERT_EQ(Publish("init " + Q(Site()) + " --player-file settings.ini" + key), 0) << out;
        ASSERT_EQ(Publish("version " + Q(Site()) + " --from " + Q(empty) + " --to " + Q(dir1) +
                          " --player-file '*.cfg'" + key),
                  0)
            << out;
        ASSERT_EQ(ReadFile(Site() / "Launcher/delivery/player-files"), "settings.ini\n*.cfg\n");
        ASSERT_EQ(Publish("version " + Q(Site()) + " --from " + Q(dir1) + " --to " + Q(dir2) + key),
                  0)
            << out;
        ASSERT_EQ(Publish("server " + Q(Site()) + " --name S --item-table " + Q(work / "item.csv") +
                          " --arg -s" + key),
                  0)
            << out;
    }

    int Update(TestServer& server, const fs::path& game, const std::string& extra = "") {
        const int status =
            RunCommand(std::string(ZORV_UPDATE_BINARY) + " --base-url " + server.base() +
                       " --dir " + Q(game) + " --server 1 --no-launch --no-retry " + extra + " >" +
                       Q(work / "update.txt") + " 2>&1");
        update = ReadFile(work / "update.txt");
        return status;
    }

    // Starts zorv-update on `game` without waiting (its output in update.txt).
    pid_t StartUpdate(TestServer& server, const fs::path& game) {
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string command =
                std::string(ZORV_UPDATE_BINARY) + " --base-url " + server.base() + " --dir " +
                Q(game) + " --server 1 --no-launch --no-retry >" + Q(work / "update.txt") + " 2>&1";
            ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), nullptr);
            ::_exit(127);
        }
        return child;
    }

    // Waits for a run started by StartUpdate: its exit status.
    int FinishUpdate(pid_t child) {
        int status = 0;
        ::waitpid(child, &status, 0);
        update = ReadFile(work / "update.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Waits until a file the run `child` is fetching into holds more than `bytes`. False when
    // it never does: the run is then ended and its output kept in `update`.
    bool WaitForPartial(pid_t child, const fs::path& game, std::uintmax_t bytes) {
        const fs::path downloads = game / ".zorv-downloads";
        for (int i = 0; i < 800; ++i) {
            std::error_code ec;
            if (fs::is_directory(downloads, ec))
                for (const auto& e : fs::directory_iterator(downloads, ec))
                    if (e.file_size(ec) > bytes && !ec) return true;
            if (::waitpid(child, nullptr, WNOHANG) == child) {  // it ended first
                update = ReadFile(work / "update.txt");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ::kill(child, SIGKILL);
        FinishUpdate(child);
        return false;
    }

    // The large file's object on the site.
    fs::path BigObject() {
        return Site() / "Launcher" / ObjectPath(HashContent(v2["data/big.dat"].bytes));
    }

    // Bytes the server sent for paths that contain `part`.
    static long long Sent(TestServer& server, const std::string& part) {
        long long sent = 0;
        for (const LoggedRequest& r : server.Requests())
            if (r.path.find(part) != std::string::npos) sent += r.sent;
        return sent;
    }

    // The game folder as it must be after version 2, given the player's own settings.
    void ExpectVersion2(const fs::path& game, const std::string& settings = "volume=5\n") {
        auto want = Snapshot(dir2);
        want["settings.ini"] = "384:" + settings;  // the player's file keeps its bits and bytes
        auto got = Snapshot(game);
        got.erase("mine.txt");
        EXPECT_EQ(got, want);
        EXPECT_EQ(ReadFile(game / "game.ver"), "2");
    }
};

TEST_F(DeliverySite, FoldersOfVersionOneUpdateByDeltasAndRemoveOnlyWhatThePublisherDropped) {
    PublishBoth();
    EXPECT_NE(out.find("no problem"), std::string::npos) << out;
    ASSERT_EQ(Publish("verify " + Q(Site())), 0) << out;
    TestServer server(Site());
    // Verify over HTTP fetches each object once, though both manifests list most of them and
    // the deltas are rebuilt from the old ones. (Its look at what the site tells caches asks for
    // the head of one object once more.)
    ASSERT_EQ(Publish("verify " + server.base()), 0) << out;
    std::map<std::string, int> fetched;
    for (const LoggedRequest& r : server.Requests())
        if (r.path.find("/delivery/objects/") != std::string::npos) ++fetched[r.path];
    EXPECT_FALSE(fetched.empty());
    int lookedAtTwice = 0;
    for (const auto& [path, times] : fetched) {
        EXPECT_LE(times, 2) << path;
        lookedAtTwice += times == 2;
    }
    EXPECT_LE(lookedAtTwice, 1);
    server.Reset();

    // A folder installed from the 7z patches (no record of a manifest): found by hashing. The
    // player changed their settings and keeps a file of their own.
    const fs::path player = work / "player";
    WriteTree(player, v1);
    WriteFile(player / "game.ver", "1");
    WriteFile(player / "settings.ini", "volume=9\n");
    WriteFile(player / "mine.txt", "my notes\n");
    ASSERT_EQ(Update(server, player), 0) << update;
    ExpectVersion2(player, "volume=9\n");
    EXPECT_EQ(ReadFile(player / "mine.txt"), "my notes\n");
    // The first update recorded what it read: the file it left as it was is known to hold now.
    const FolderRecord record = FolderRecord::Load(player, kPiece);
    ASSERT_NE(record.Find("bin/game.exe"), nullptr);
    EXPECT_EQ(record.Find("bin/game.exe")->whole, HashContent(v2["bin/game.exe"].bytes));
    EXPECT_EQ(record.Find("settings.ini"), nullptr);  // the player's own: left as it is
    EXPECT_FALSE(fs::exists(player / "data/gone.txt"));
    // The large file came as a delta of a few hundred bytes: no object, no 7z patch.
    EXPECT_GT(Sent(server, "/delivery/objects/"), 0);  // the new file's
    EXPECT_LT(Sent(server, "/delivery/objects/"), 1000) << update;
    EXPECT_GT(Sent(server, "/delivery/deltas/"), 0);
    EXPECT_LT(Sent(server, "/delivery/deltas/"), 20000);
    EXPECT_EQ(Sent(server, "/dat/patch"), 0);

    // Run again: nothing to fetch.
    server.Reset();
    ASSERT_EQ(Update(server, player), 0) << update;
    EXPECT_EQ(Sent(server, "/delivery/objects/") + Sent(server, "/delivery/deltas/"), 0);
}

TEST_F(DeliverySite, FileMatchingNoDeltaFetchesOnlyItsMissingPieces) {
    PublishBoth();
    TestServer server(Site());
    const fs::path player = work / "player";
    WriteTree(player, v1);
    WriteFile(player / "game.ver", "1");
    // The large file of neither version: its last piece differs from both.
    std::string big = v1["data/big.dat"].bytes;
    big.back() ^= 0x55;
    WriteFile(player / "data/big.dat", big);
    ASSERT_EQ(Update(server, player), 0) << update;
    ExpectVersion2(player);
    // Two pieces by range (the rewritten one and the last), never the whole 5 MiB object.
    long long ranged = 0;
    for (const LoggedRequest& r : server.Requests())
        if (r.path.find("/delivery/objects/") != std::string::npos && !r.range.empty())
            ranged += r.sent;
    EXPECT_GT(ranged, static_cast<long long>(kPiece));
    EXPECT_LT(ranged, static_cast<long long>(2 * kPiece + 4096));
}

TEST_F(DeliverySite, RecordThatLiesAboutADeltaBaseNeverBringsABadFile) {
    PublishBoth();
    TestServer server(Site());
    const fs::path player = work / "player";
    WriteTree(player, v1);
    WriteFile(player / "game.ver", "1");
    // The large file damaged in a piece the new version keeps, and a record (as a bad disk or a
    // hand could leave it) that says it is still version 1's: the update takes it at its word
    // and fetches the delta from version 1.
    std::string big = v1["data/big.dat"].bytes;
    big[4 * kPiece + 10] ^= 0x55;
    WriteFile(player / "data/big.dat", big);
    FolderRecord lie(kPiece);
    RecordedFile claimed;
    ASSERT_TRUE(FolderLookup(player).Identity("data/big.dat", claimed.identity));
    const std::string& was = v1["data/big.dat"].bytes;
    claimed.whole = HashContent(was);
    for (std::size_t at = 0; at < was.size(); at += kPiece)
        claimed.pieces.push_back(HashContent(std::string_view(was).substr(at, kPiece)));
    lie.Put("data/big.dat", claimed);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a tick of the clock later
    ASSERT_TRUE(lie.Save(player));
    ASSERT_EQ(Update(server, player), 0) << update;
    // The delta was tried (the record was used), its output failed its pieces' checks, and the
    // file came whole and sound all the same.
    EXPECT_GT(Sent(server, "/delivery/deltas/"), 0);
    ExpectVersion2(player);
    EXPECT_EQ(Update(server, player, "--verify"), 0) << update;
}

TEST_F(DeliverySite, FreshInstallThenVerifyAndRepairOnlyWhatIsBad) {
    PublishBoth();
    TestServer server(Site());
    const fs::path player = work / "player";
    fs::create_directories(player);
    ASSERT_EQ(Update(server, player), 0) << update;
    ExpectVersion2(player);
    EXPECT_EQ(Update(server, player, "--verify"), 0) << update;
    // Its progress: the bytes checked of the whole, to the end.
    EXPECT_NE(update.find("Đang kiểm tra tập tin game... 5.5 MB / 5.5 MB (100%)"),
              std::string::npos)
        << update;

    // Three 4 KiB spots overwritten in the large file (size kept), a file deleted, the player's
    // settings changed (never reported).
    std::string big = ReadFile(player / "data/big.dat");
    for (std::size_t at : {std::size_t{10}, 3 * kPiece + 5000, 3 * kPiece + 9000})
        big.replace(at, 4096, std::string(4096, 'Z'));
    WriteFile(player / "data/big.dat", big);
    fs::remove(player / "bin/game.exe");
    WriteFile(player / "settings.ini", "volume=1\n");
    const auto damaged = Snapshot(player);
    EXPECT_EQ(Update(server, player, "--verify"), 1) << update;
    EXPECT_NE(update.find("Tập tin bị hỏng hoặc bị thay đổi: data/big.dat"), std::string::npos)
        << update;
    EXPECT_NE(update.find("Thiếu tập tin: bin/game.exe"), std::string::npos) << update;
    EXPECT_EQ(update.find("settings.ini"), std::string::npos) << update;
    EXPECT_EQ(Snapshot(player), damaged);  // verify changes nothing

    server.Reset();
    ASSERT_EQ(Update(server, player, "--repair"), 0) << update;
    EXPECT_NE(update.find("Cần tải về"), std::string::npos) << update;
    ExpectVersion2(player, "volume=1\n");
    // Two damaged pieces by range, the missing file whole.
    long long ranged = 0;
    for (const LoggedRequest& r : server.Requests())
        if (r.path.find("/delivery/objects/") != std::string::npos && !r.range.empty())
            ranged += r.sent;
    EXPECT_GT(ranged, static_cast<long long>(kPiece));
    EXPECT_LT(ranged, static_cast<long long>(2 * kPiece + 4096));
    EXPECT_EQ(Update(server, player, "--verify"), 0) << update;
}

// Content named by its hash (objects, deltas, the manifest the record pins) may come from any
// cache on the way; what can change at its address (the lists, the record, the archives, the
// signatures) is asked of the server itself.
TEST_F(DeliverySite, OnlyContentNamedByItsHashMayComeFromACache) {
    PublishBoth();
    TestServer server(Site());
    const fs::path fresh = work / "fresh", old = work / "old";
    fs::create_directories(fresh);
    ASSERT_EQ(Update(server, fresh), 0) << update;  // objects whole
    WriteTree(old, v1);
    WriteFile(old / "game.ver", "1");
    ASSERT_EQ(Update(server, old), 0) << update;  // a delta
    std::string big = ReadFile(fresh / "data/big.dat");
    big.replace(3 * kPiece, 10, "damaged!!!");
    WriteFile(fresh / "data/big.dat", big);
    ASSERT_EQ(Update(server, fresh, "--repair"), 0) << update;  // a piece by range

    std::set<std::string> kinds;
    for (const LoggedRequest& r : server.Requests()) {
        const bool byHash = r.path.find("/delivery/objects/") != std::string::npos ||
                            r.path.find("/delivery/deltas/") != std::string::npos ||
                            r.path.ends_with("/delivery/manifest-2.zst");  // the one pinned
        EXPECT_EQ(r.cacheControl, byHash ? "" : "no-cache") << r.path;
        if (r.path.find("/delivery/objects/") != std::string::npos)
            kinds.insert(r.range.empty() ? "object" : "object range");
        else if (r.path.find("/delivery/deltas/") != std::string::npos)
            kinds.insert("delta");
        else if (r.path.find("/delivery/manifest-") != std::string::npos)
            kinds.insert("manifest");
        else if (r.path.find("/dat/") != std::string::npos)
            kinds.insert("archive");
        else if (r.path.find(".evp") != std::string::npos)
            kinds.insert("list");
        else if (r.path.find("site.rec") != std::string::npos)
            kinds.insert("record");
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"archive", "delta", "list", "manifest", "object",
                                            "object range", "record"}));
}

// The newest manifest travels as one zstd frame; a compressed form that is not the manifest
// (damaged, or another file) costs the plain one, never a wrong plan, and verify names it.
TEST_F(DeliverySite, TheManifestTravelsCompressedAndADamagedFrameCostsThePlainOne) {
    PublishBoth();
    const fs::path plain = Site() / "Launcher" / ManifestPath(2);
    const fs::path packed = Site() / "Launcher" / CompressedManifestPath(2);
    ASSERT_TRUE(fs::exists(packed));
    EXPECT_LT(fs::file_size(packed), fs::file_size(plain));
    TestServer server(Site());
    const fs::path fresh = work / "fresh";
    fs::create_directories(fresh);
    ASSERT_EQ(Update(server, fresh), 0) << update;
    ExpectVersion2(fresh);
    EXPECT_GT(Sent(server, "/delivery/manifest-2.zst"), 0);
    EXPECT_EQ(Sent(server, "/delivery/manifest-2") - Sent(server, "/delivery/manifest-2.zst"), 0);

    const struct {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"not zstd", "plain text"},
        {"another manifest", ReadFile(Site() / "Launcher" / CompressedManifestPath(1))},
        {"a size beyond any manifest",
         std::string("\x28\xb5\x2f\xfd\xa4\xff\xff\xff\xff\x00\x00", 11)},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        WriteFile(packed, b.bytes);
        const fs::path player = work / (std::string("player-") + b.what);
        fs::create_directories(player);
        server.Reset();
        ASSERT_EQ(Update(server, player), 0) << update;
        ExpectVersion2(player);
        EXPECT_GT(Sent(server, "/delivery/manifest-2") - Sent(server, "/delivery/manifest-2.zst"),
                  0);
        EXPECT_NE(Publish("verify " + Q(Site())), 0);
        EXPECT_NE(out.find("manifest-2.zst: does not decode to the manifest beside it"),
                  std::string::npos)
            << out;
    }
}

TEST_F(DeliverySite, DataThatDoesNotHoldIsRefusedAndChangesNothing) {
    PublishBoth();
    TestServer server(Site());
    const fs::path player = work / "player";
    WriteTree(player, v1);
    WriteFile(player / "game.ver", "1");
    const auto before = Snapshot(player);
    const fs::path launcher = Site() / "Launcher";

    // Every delta changed on the server, and every object (a delta that does not hold gives way
    // to its object).
    std::vector<fs::path> deltas;
    for (const char* kind : {"delivery/deltas", "delivery/objects"})
        for (const auto& e : fs::recursive_directory_iterator(launcher / kind))
            if (e.is_regular_file()) deltas.push_back(e.path());
    ASSERT_FALSE(deltas.empty());
    for (const fs::path& d : deltas) {
        std::string bytes = ReadFile(d);
        bytes[bytes.size() / 2] ^= 1;
        WriteFile(d, bytes);
    }
    EXPECT_EQ(Update(server, player), 1) << update;
    EXPECT_NE(update.find("không khớp"), std::string::npos) << update;
    EXPECT_EQ(Snapshot(player).at("data/big.dat"), before.at("data/big.dat"));
    EXPECT_EQ(ReadFile(player / "game.ver"), "1");

    // A manifest whose path leads out of the folder, pinned by a record rewritten to match it.
    std::string manifest = ReadFile(launcher / "delivery/manifest-2");
    const std::string inside = " data/mới/new.txt";
    const std::size_t at = manifest.find(inside);
    ASSERT_NE(at, std::string::npos);
    manifest.replace(at, inside.size(), " ../escape.txt");
    WriteFile(launcher / "delivery/manifest-2", manifest);
    std::string record = ReadFile(launcher / "site.rec");
    const std::size_t line = record.find("manifest 2 ");
    ASSERT_NE(line, std::string::npos);
    record.replace(line + 11, 64, HashText(HashContent(manifest)));
    WriteFile(launcher / "site.rec", record);
    EXPECT_EQ(Update(server, player), 1) << update;
    EXPECT_NE(update.find("Danh mục tập tin cập nhật không hợp lệ"), std::string::npos) << update;
    EXPECT_FALSE(fs::exists(work / "escape.txt"));
    EXPECT_NE(Publish("verify " + Q(Site())), 0);
}

TEST_F(DeliverySite, SignedSiteTakesNothingFromAnOlderRecordAndRefusesAnUnsignedManifest) {
    const fs::path keyFile = work / "keys/publisher.key";
    fs::create_directories(keyFile.parent_path());
    ASSERT_EQ(Publish("keygen " + Q(keyFile)), 0) << out;
    const std::size_t at = out.find("zorv1:");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string publicKey = " --public-key " + out.substr(at, out.find('\n', at) - at);
    PublishBoth(" --key " + Q(keyFile));
    ASSERT_EQ(Publish("verify " + Q(Site()) + publicKey), 0) << out;
    const fs::path launcher = Site() / "Launcher";
    // The site as it stands now, kept by someone who serves it again later.
    const fs::path old = work / "old-site";
    fs::copy(Site(), old, fs::copy_options::recursive);
    ASSERT_EQ(Publish("server " + Q(Site()) + " --name T --item-table " + Q(work / "item.csv") +
                      " --arg -t" + key),
              0)
        << out;
    TestServer server(Site());
    const fs::path player = work / "player";
    fs::create_directories(player);
    ASSERT_EQ(Update(server, player, publicKey), 0) << update;
    ExpectVersion2(player);
    const auto installed = Snapshot(player);

    // The older signed site served again: nothing of it is taken, nothing changed.
    fs::remove_all(Site());
    fs::copy(old, Site(), fs::copy_options::recursive);
    fs::remove(player / "bin/game.exe");  // would be fetched, were the site taken
    const std::string serial = ReadFile(player / ".zorv-site-serial");
    EXPECT_EQ(Update(server, player, publicKey), 0) << update;
    EXPECT_NE(update.find(status::kServerLagging), std::string::npos) << update;
    EXPECT_FALSE(fs::exists(player / "bin/game.exe"));
    EXPECT_EQ(ReadFile(player / ".zorv-site-serial"), serial);

    // A manifest changed after it was signed.
    fs::remove_all(Site());
    fs::copy(old, Site(), fs::copy_options::recursive);
    ASSERT_EQ(Publish("server " + Q(Site()) + " --name U --item-table " + Q(work / "item.csv") +
                      " --arg -u" + key),
              0);
    ASSERT_EQ(Publish("server " + Q(Site()) + " --name V --item-table " + Q(work / "item.csv") +
                      " --arg -v" + key),
              0);
    WriteFile(player / "game.ver", "1");
    std::string manifest = ReadFile(launcher / "delivery/manifest-2");
    manifest += "d 755 extra\n";
    WriteFile(launcher / "delivery/manifest-2", manifest);
    WriteFile(launcher / "delivery/manifest-2.zst",
              CompressFrame(manifest.data(), manifest.size()));
    EXPECT_EQ(Update(server, player, publicKey), 1) << update;
    EXPECT_NE(update.find("Dữ liệu cập nhật không có chữ ký hợp lệ: delivery/manifest-2"),
              std::string::npos)
        << update;
    EXPECT_FALSE(fs::exists(player / "bin/game.exe"));
    EXPECT_NE(Publish("verify " + Q(Site()) + publicKey), 0);
    (void)installed;
}

// A server behind the folder (a mirror not yet synced, a cache's old copy) serves the signed site
// as it stood two versions before: nothing of it is installed, nor fetched from its lists, and the
// game starts. With a mirror that has the newer site, the update comes from there.
TEST_F(DeliverySite, ServerBehindTheFolderInstallsNothingAndAMirrorAheadUpdatesIt) {
    const fs::path keyFile = work / "keys/publisher.key";
    fs::create_directories(keyFile.parent_path());
    const std::string publicKey = " --public-key " + Keygen(keyFile);
    key = " --key " + Q(keyFile);
    ASSERT_EQ(Publish("init " + Q(Site()) + key), 0) << out;
    ASSERT_EQ(Publish("version " + Q(Site()) + " --from " + Q(empty) + " --to " + Q(dir1) + key), 0)
        << out;
    ASSERT_EQ(Publish("server " + Q(Site()) + " --name S --item-table " + Q(work / "item.csv") +
                      " --arg -s" + key),
              0)
        << out;
    const fs::path behind = work / "behind";
    fs::copy(Site(), behind, fs::copy_options::recursive);
    ASSERT_EQ(Publish("version " + Q(Site()) + " --from " + Q(dir1) + " --to " + Q(dir2) + key), 0)
        << out;
    TestServer ahead(Site());
    const fs::path player = work / "player";
    fs::create_directories(player);
    ASSERT_EQ(Update(ahead, player, publicKey), 0) << update;
    ExpectVersion2(player);
    GameTree v3 = v2;
    v3["data/three.txt"] = {"new in version 3\n"};
    WriteTree(work / "v3", v3);
    ASSERT_EQ(
        Publish("version " + Q(Site()) + " --from " + Q(dir2) + " --to " + Q(work / "v3") + key), 0)
        << out;

    TestServer lagging(behind);
    WriteFile(player / "client.exe", "#!/bin/sh\necho \"$@\" > started.txt\n");
    fs::permissions(player / "client.exe", fs::perms::owner_all);
    // The item table as the newer site left it (here: unlike the one the older lists name).
    const fs::path itemTable = player / "local/common/table/item_1.csv";
    WriteFile(itemTable, "1,newer item table\n");
    const std::string serial = ReadFile(player / ".zorv-site-serial");
    const auto installed = Snapshot(player);
    const auto play = [&](const std::string& extra) {
        fs::remove(player / "started.txt");
        const int status =
            RunCommand(std::string(ZORV_UPDATE_BINARY) + " --base-url " + lagging.base() +
                       " --dir " + Q(player) + " --server 1 --no-retry" + publicKey + extra + " >" +
                       Q(work / "update.txt") + " 2>&1");
        update = ReadFile(work / "update.txt");
        for (int i = 0; i < 400 && status == 0 && !fs::exists(player / "started.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return status;
    };

    // Only the server behind: the game starts as it is installed.
    EXPECT_EQ(play(""), 0) << update;
    EXPECT_NE(update.find(status::kServerLagging), std::string::npos) << update;
    EXPECT_EQ(ReadFile(player / "started.txt").rfind("-s ", 0), 0u) << update;
    for (const LoggedRequest& r : lagging.Requests())
        EXPECT_TRUE(r.path.find("/dat/") == std::string::npos &&
                    r.path.find("/delivery/") == std::string::npos)
            << r.path;
    auto now = Snapshot(player);
    now.erase("started.txt");
    EXPECT_EQ(now, installed);
    EXPECT_EQ(ReadFile(itemTable), "1,newer item table\n");
    EXPECT_EQ(ReadFile(player / "game.ver"), "2");
    EXPECT_EQ(ReadFile(player / ".zorv-site-serial"), serial);
    // The folder's own manifest still serves a check.
    EXPECT_EQ(RunCommand(std::string(ZORV_UPDATE_BINARY) + " --verify --base-url " +
                         lagging.base() + " --dir " + Q(player) + " --no-retry" + publicKey + " >" +
                         Q(work / "update.txt") + " 2>&1"),
              0)
        << ReadFile(work / "update.txt");

    // A mirror has the newer site: its record and its lists are taken, version 3 installed.
    EXPECT_EQ(play(" --mirror " + ahead.base()), 0) << update;
    EXPECT_EQ(update.find(status::kServerLagging), std::string::npos) << update;
    EXPECT_EQ(ReadFile(player / "started.txt").rfind("-s ", 0), 0u) << update;
    EXPECT_EQ(ReadFile(player / "data/three.txt"), "new in version 3\n");
    EXPECT_EQ(ReadFile(player / "game.ver"), "3");
    EXPECT_GT(std::stoull(ReadFile(player / ".zorv-site-serial")), std::stoull(serial));

    // A folder that took the newer record but has not installed its version yet (a run cut
    // short) may be half-way: behind every server, it stays as it is and the game does not start.
    WriteFile(player / "game.ver", "2");
    fs::remove(player / "started.txt");
    const auto halfWay = Snapshot(player);
    EXPECT_EQ(play(""), 1) << update;
    EXPECT_NE(update.find(status::kServerLaggingTryLater), std::string::npos) << update;
    EXPECT_FALSE(fs::exists(player / "started.txt"));
    EXPECT_EQ(Snapshot(player), halfWay);
    EXPECT_EQ(ReadFile(player / "game.ver"), "2");
}

// Without publisher keys a record proves nothing: its serial neither moves the kept one nor is
// held to it, so no answer can stop a folder from updating.
TEST_F(DeliverySite, UnsignedRecordsNeitherMoveNorMeetTheKeptSerial) {
    PublishBoth();
    const fs::path record = Site() / "Launcher/site.rec";
    const std::string sound = ReadFile(record);
    const std::size_t at = sound.find("\nserial ");
    ASSERT_NE(at, std::string::npos);
    std::string highest = sound;
    highest.replace(at + 8, sound.find('\n', at + 1) - at - 8, "18446744073709551615");
    const struct {
        const char* name;
        bool servedOnce;   // one answer with the highest serial before the sound site
        const char* kept;  // what the folder's serial file holds before the run (null: none)
    } cases[] = {
        {"the highest serial served once", true, nullptr},
        {"a folder that kept the highest serial", false, "18446744073709551615\n"},
    };
    TestServer server(Site());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path player = work / "player" / c.name;
        WriteTree(player, v1);
        WriteFile(player / "game.ver", "1");
        if (c.kept) WriteFile(player / ".zorv-site-serial", c.kept);
        if (c.servedOnce) {
            WriteFile(record, highest);
            EXPECT_EQ(Update(server, player), 0) << update;
            WriteFile(record, sound);
            WriteFile(player / "game.ver", "1");
        }
        EXPECT_EQ(Update(server, player), 0) << update;
        ExpectVersion2(player);
        if (c.kept)
            EXPECT_EQ(ReadFile(player / ".zorv-site-serial"), c.kept);
        else
            EXPECT_FALSE(fs::exists(player / ".zorv-site-serial"));
    }
}

// Numbers at their ends: a record's time that no difference with now can hold is refused with
// nothing changed (no overflow); the publisher refuses to go on from the last serial rather than
// start again from 0, which every player would refuse.
TEST_F(DeliverySite, RecordTimeAndSerialAtTheirLimitsAreRefusedClearly) {
    PublishBoth();
    const fs::path record = Site() / "Launcher/site.rec";
    const std::string sound = ReadFile(record);
    const auto withField = [&](const std::string& field, const std::string& value) {
        std::string text = sound;
        const std::size_t at = text.find("\n" + field + " ");
        const std::size_t from = at + field.size() + 2;
        text.replace(from, text.find('\n', from) - from, value);
        return text;
    };
    TestServer server(Site());
    const fs::path player = work / "player";
    WriteTree(player, v1);
    WriteFile(player / "game.ver", "1");
    const auto before = Snapshot(player);
    WriteFile(record, withField("time", "-9223372036854775808"));
    EXPECT_EQ(Update(server, player), 1) << update;
    EXPECT_NE(update.find(std::string(status::kRecordBad) +
                          ": a time out of range (time -9223372036854775808)"),
              std::string::npos)
        << update;
    EXPECT_EQ(update.find("runtime error"), std::string::npos) << update;  // the sanitizer's word
    EXPECT_EQ(Snapshot(player), before);
    EXPECT_EQ(ReadFile(player / "game.ver"), "1");

    WriteFile(record, withField("serial", "18446744073709551615"));
    const auto site = Contents(Site());
    EXPECT_NE(Publish("server " + Q(Site()) + " --name T --item-table " + Q(work / "item.csv") +
                      " --arg -t"),
              0)
        << out;
    EXPECT_NE(out.find("serial 18446744073709551615 is the last there is"), std::string::npos)
        << out;
    EXPECT_EQ(Contents(Site()), site);
}

TEST_F(DeliverySite, KilledHalfWayTheNextRunFinishesTheUpdate) {
    PublishBoth();
    TestServer server(Site());
    const fs::path player = work / "player";
    fs::create_directories(player);
    // The large object trickles: the run is killed while it arrives, past its first piece.
    server.SetRule("/Launcher/delivery/objects/*", R"({"trickle": 1000000})");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string command = std::string(ZORV_UPDATE_BINARY) + " --base-url " +
                                    server.base() + " --dir " + Q(player) +
                                    " --server 1 --no-launch >/dev/null 2>&1";
        ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), nullptr);
        ::_exit(127);
    }
    const fs::path downloads = player / ".zorv-downloads";
    bool partial = false;
    for (int i = 0; i < 400 && !partial; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::error_code ec;
        if (fs::is_directory(downloads, ec))
            for (const auto& e : fs::directory_iterator(downloads, ec))
                if (e.file_size(ec) > kPiece + kPiece / 2) partial = true;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(partial);
    // Every file there is whole: none of them is half-written.
    for (const auto& [rel, file] : v2) {
        std::error_code ec;
        if (fs::exists(player / rel, ec)) {
            EXPECT_EQ(ReadFile(player / rel), file.bytes) << rel;
        }
    }
    EXPECT_FALSE(fs::exists(player / "game.ver") && ReadFile(player / "game.ver") == "2");

    server.Reset();
    ASSERT_EQ(Update(server, player), 0) << update;
    ExpectVersion2(player);
    // The large object went on by range from the first piece it lacked: the pieces kept were
    // not fetched again.
    const std::string big = ObjectPath(HashContent(v2["data/big.dat"].bytes));
    bool resumed = false;
    for (const LoggedRequest& r : server.Requests())
        if (r.path.find(big) != std::string::npos && !r.range.empty()) resumed = true;
    EXPECT_TRUE(resumed);
    EXPECT_LT(Sent(server, big),
              static_cast<long long>(fs::file_size(Site() / "Launcher" / big) - kPiece));
    EXPECT_FALSE(fs::exists(player / ".zorv-downloads"));
}

TEST_F(DeliverySite, ObjectChangedOnTheServerMidDownloadIsRefusedAndTheNextRunFinishes) {
    PublishBoth();
    TestServer server(Site());
    const fs::path player = work / "player";
    fs::create_directories(player);
    const std::string sound = ReadFile(BigObject());
    server.SetRule("/Launcher/delivery/objects/*", R"({"trickle": 1000000})");
    const pid_t child = StartUpdate(server, player);
    ASSERT_TRUE(WaitForPartial(child, player, kPiece + kPiece / 2)) << update;
    // The publisher's object rewritten in place while it is served: its later bytes change.
    std::string changed = sound;
    for (std::size_t at = changed.size() / 2; at < changed.size(); at += 4096) changed[at] ^= 0x5a;
    WriteFile(BigObject(), changed);
    EXPECT_EQ(FinishUpdate(child), 1) << update;
    EXPECT_NE(update.find("data/big.dat: dữ liệu tải về không khớp với danh mục"),
              std::string::npos)
        << update;
    EXPECT_FALSE(fs::exists(player / "data/big.dat"));
    EXPECT_FALSE(fs::exists(player / "game.ver") && ReadFile(player / "game.ver") == "2");

    // The server sound again: the next run finishes.
    WriteFile(BigObject(), sound);
    server.Reset();
    ASSERT_EQ(Update(server, player), 0) << update;
    ExpectVersion2(player);
}

TEST_F(DeliverySite, DiskThatFillsHalfWayFailsCleanlyAndTheNextRunFinishes) {
    PublishBoth();
    TestServer server(Site());
    // The game folder on a file system of its own, small enough to fill.
    const fs::path player = work / "player";
    fs::create_directories(player);
    if (::mount("tmpfs", player.c_str(), "tmpfs", 0, "size=96m,mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        fs::path where;
        ~Unmount() { ::umount2(where.c_str(), MNT_DETACH); }
    } unmount{player};
    server.SetRule("/Launcher/delivery/objects/*", R"({"trickle": 1000000})");
    const pid_t child = StartUpdate(server, player);
    ASSERT_TRUE(WaitForPartial(child, player, kPiece + kPiece / 2)) << update;
    // Something else takes all the room left.
    const fs::path filler = player / "filler";
    {
        const std::string block(1 << 16, 'f');
        std::FILE* f = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        std::fclose(f);
    }
    EXPECT_EQ(FinishUpdate(child), 1) << update;
    // The player's words, with the file and the system's reason behind them.
    EXPECT_NE(update.find(std::string(status::kDiskFull) +
                          " (data/big.dat: " + std::strerror(ENOSPC) + ")"),
              std::string::npos)
        << update;
    EXPECT_FALSE(fs::exists(player / "data/big.dat"));
    EXPECT_FALSE(fs::exists(player / "game.ver") && ReadFile(player / "game.ver") == "2");

    fs::remove(filler);
    server.Reset();
    ASSERT_EQ(Update(server, player), 0) << update;
    ExpectVersion2(player);
}

TEST_F(DeliverySite, SecondRunOnTheSameFolderIsRefusedWhileTheFirstFinishes) {
    PublishBoth();
    TestServer server(Site());
    const fs::path player = work / "player";
    fs::create_directories(player);
    server.SetRule("/Launcher/delivery/objects/*", R"({"trickle": 2000000})");
    const pid_t first = StartUpdate(server, player);
    ASSERT_TRUE(WaitForPartial(first, player, kPiece / 2)) << update;
    const fs::path saved = work / "first.txt";
    const int second =
        RunCommand(std::string(ZORV_UPDATE_BINARY) + " --base-url " + server.base() + " --dir " +
                   Q(player) + " --server 1 --no-launch --no-retry >" + Q(saved) + " 2>&1");
    EXPECT_EQ(second, 1);
    EXPECT_NE(ReadFile(saved).find(status::kFolderInUse), std::string::npos) << ReadFile(saved);
    EXPECT_EQ(FinishUpdate(first), 0) << update;
    ExpectVersion2(player);
}

TEST_F(DeliverySite, RecordOlderThanTheFreezeLimitIsReportedAndStillUsed) {
    PublishBoth();
    // The record made 40 days ago (an unsigned site: nothing to sign again).
    const fs::path record = Site() / "Launcher/site.rec";
    std::string text = ReadFile(record);
    const std::size_t at = text.find("\ntime ");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = text.find('\n', at + 1);
    const long long old = static_cast<long long>(std::time(nullptr)) - 40LL * 86400;
    text.replace(at + 6, end - at - 6, std::to_string(old));
    WriteFile(record, text);
    TestServer server(Site());
    const fs::path player = work / "player";
    WriteTree(player, v1);
    WriteFile(player / "game.ver", "1");
    ASSERT_EQ(Update(server, player), 0) << update;
    EXPECT_NE(update.find("Cảnh báo: dữ liệu cập nhật trên máy chủ đã lâu không được làm mới (40 "
                          "ngày)"),
              std::string::npos)
        << update;
    ExpectVersion2(player);
}

TEST_F(DeliverySite, ListsOtherThanTheRecordNamesAreRefused) {
    PublishBoth();
    TestServer server(Site());
    const fs::path player = work / "player";
    WriteTree(player, v1);
    WriteFile(player / "game.ver", "1");
    const auto before = Snapshot(player);
    for (const char* list : {"svl.evp", "ipl.evp", "vsl.evp"}) {
        SCOPED_TRACE(list);
        const fs::path file = Site() / "Launcher" / list;
        const std::string sound = ReadFile(file);
        WriteFile(file, sound + "\r\n");  // served as it is, the record not renewed
        EXPECT_EQ(Update(server, player), 1) << update;
        EXPECT_NE(
            update.find(std::string("Danh sách cập nhật không khớp với bản ghi của máy chủ: ") +
                        list),
            std::string::npos)
            << update;
        EXPECT_EQ(Snapshot(player), before);
        EXPECT_EQ(ReadFile(player / "game.ver"), "1");
        WriteFile(file, sound);
    }
    ASSERT_EQ(Update(server, player), 0) << update;
    ExpectVersion2(player);
}

// The test server answering HTTP/1.1 and keeping each connection open between requests.
class KeepAliveServer : public TestServer {
public:
    explicit KeepAliveServer(const fs::path& root) {
        Spawn(ZORV_TEST_SERVER_SCRIPT, {"--root", root.string(), "--keep-alive"});
    }
};

TEST_F(DeliverySite, DroppedTransferGoesOnFromTheFirstPieceNotYetChecked) {
    PublishBoth();
    // Against a server that closes every connection, then one that keeps them open (the cut
    // connection is not used again, the others are).
    for (const bool keepAlive : {false, true}) {
        SCOPED_TRACE(keepAlive ? "HTTP/1.1 keep-alive" : "HTTP/1.0");
        std::unique_ptr<TestServer> served = keepAlive ? std::make_unique<KeepAliveServer>(Site())
                                                       : std::make_unique<TestServer>(Site());
        TestServer& server = *served;
        const fs::path player = work / (keepAlive ? "player-kept" : "player");
        fs::create_directories(player);
        // The large file's object is cut once, half-way.
        const std::string big = ObjectPath(HashContent(v2["data/big.dat"].bytes));
        server.SetRule("/Launcher/" + big, R"([{"drop_after": 2600000, "times": 1}, {}])");
        const int status = RunCommand(
            std::string(ZORV_UPDATE_BINARY) + " --base-url " + server.base() + " --dir " +
            Q(player) + " --server 1 --no-launch >" + Q(work / "update.txt") + " 2>&1");
        update = ReadFile(work / "update.txt");
        ASSERT_EQ(status, 0) << update;
        ExpectVersion2(player);
        int ranged = 0;
        for (const LoggedRequest& r : server.Requests())
            if (r.path.find(big) != std::string::npos && !r.range.empty()) ++ranged;
        EXPECT_EQ(ranged, 1);
        // At most the piece under way when the connection dropped came twice.
        EXPECT_LT(Sent(server, big),
                  static_cast<long long>(fs::file_size(BigObject()) + kPiece + kPiece / 8));
        if (!keepAlive) continue;
        // Far fewer connections than requests: each went out on one an earlier request left open.
        const std::string log = server.LogJson();
        std::set<std::string> peers;
        std::size_t requests = 0;
        for (std::size_t at = 0; (at = log.find("\"peer\": ", at)) != std::string::npos;) {
            at += 8;
            peers.insert(log.substr(at, log.find_first_of(",}", at) - at));
            ++requests;
        }
        EXPECT_GT(requests, 4u);
        EXPECT_LT(peers.size(), requests / 2) << log;
    }
}

}  // namespace
