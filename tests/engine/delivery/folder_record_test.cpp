// The folder's record of what it holds, as the update plan uses it: a file it still describes is
// not read again, anything else is. Also run as a user whose permissions count (root reads any
// file), so that a file nobody may read shows whether the plan read it.
#include "delivery/folder_record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "delivery/delivery_plan.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kPiece = 1u << 12;

ManifestEntry EntryFor(const std::string& path, const std::string& bytes) {
    ManifestEntry e;
    e.path = path;
    e.size = bytes.size();
    e.hash = HashContent(bytes);
    for (std::size_t at = 0; at < bytes.size(); at += kPiece)
        e.pieces.push_back({HashContent(std::string_view(bytes).substr(at, kPiece)), 100});
    return e;
}

class FolderRecordPlan : public ::testing::Test {
protected:
    TempDir work;
    fs::path game = work / "game";
    Manifest manifest;
    std::map<std::string, std::string> files = {
        {"data/big.dat", RandomBytes(5 * kPiece + 17, 1)},
        {"data/deep/small.txt", "small\n"},
        {"bin/game.exe", RandomBytes(kPiece, 2)},
        {"empty.txt", ""},
    };

    void SetUp() override {
        manifest.version = 1;
        manifest.pieceSize = kPiece;
        for (const char* folder : {"bin", "data", "data/deep"}) {
            ManifestEntry d;
            d.path = folder;
            d.folder = true;
            manifest.entries.push_back(d);
        }
        for (const auto& [path, bytes] : files) {
            fs::create_directories((game / path).parent_path());
            WriteFile(game / path, bytes);
            manifest.entries.push_back(EntryFor(path, bytes));
        }
    }

    // The files the plan finds not holding, as "path:missing" or "path:changed".
    std::set<std::string> Bad(PlanPurpose purpose = PlanPurpose::Update) {
        std::set<std::string> bad;
        for (const FilePlan& p : PlanDelivery(game, manifest, nullptr, purpose).files)
            bad.insert(p.entry->path + (p.state == FileState::Missing ? ":missing" : ":changed"));
        return bad;
    }

    // A record written now describes files changed a tick of the clock earlier.
    static void NextTick() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
};

TEST_F(FolderRecordPlan, RecordedFilesAreNotReadAndAnyOtherRecordIsNotUsed) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file: runs as nobody";
    // Nobody may read the files; the plan that records them has them in front of it.
    for (const auto& [path, bytes] : files) ::chmod((game / path).c_str(), 0);
    struct Case {
        const char* name;
        std::function<void(const fs::path& record)> spoil;
        bool used;
        std::uint32_t pieceSize = kPiece;  // of the record made
    };
    const std::vector<Case> cases = {
        {"intact", [](const fs::path&) {}, true},
        {"one byte changed",
         [](const fs::path& r) {
             std::string bytes = ReadFile(r);
             bytes[bytes.size() / 2] ^= 1;
             WriteFile(r, bytes);
         },
         false},
        {"cut short",
         [](const fs::path& r) {
             std::string bytes = ReadFile(r);
             WriteFile(r, bytes.substr(0, bytes.size() - 40));
         },
         false},
        {"not a record", [](const fs::path& r) { WriteFile(r, "zorv-files-1\n"); }, false},
        {"of another piece size", [](const fs::path&) {}, false, kPiece * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record made as if the files had been read (a plan of a reader who may).
        FolderRecord record(c.pieceSize);
        FolderLookup lookup(game);
        for (const ManifestEntry& e : manifest.entries) {
            if (e.folder) continue;
            RecordedFile f;
            ASSERT_TRUE(lookup.Identity(e.path, f.identity)) << e.path;
            f.whole = e.hash;
            for (const ManifestPiece& p : e.pieces) f.pieces.push_back(p.hash);
            record.Put(e.path, f);
        }
        NextTick();
        ASSERT_TRUE(record.Save(game));
        c.spoil(game / kFolderRecordName);
        if (c.used) {
            EXPECT_EQ(Bad(), std::set<std::string>{});
        } else {
            // Not readable, so not held: each is reported.
            EXPECT_EQ(Bad().size(), files.size());
        }
    }
}

TEST_F(FolderRecordPlan, FilesChangedSinceTheyWereRecordedAreReadAgain) {
    NextTick();
    ASSERT_EQ(Bad(), std::set<std::string>{});  // every file read and recorded
    ASSERT_TRUE(fs::exists(game / kFolderRecordName));
    NextTick();
    // The same size, and even the recorded modification time put back: the change time moved.
    const fs::path exe = game / "bin/game.exe";
    struct stat before {};
    ::stat(exe.c_str(), &before);
    std::string bytes = files["bin/game.exe"];
    bytes[100] ^= 0x55;
    WriteFile(exe, bytes);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, exe.c_str(), times, 0);
    // Another, with a new modification time.
    WriteFile(game / "data/deep/small.txt", "SMALL\n");
    // One replaced by another file of the same bytes (another inode) is read and holds.
    fs::rename(game / "data/big.dat", work / "big.dat");
    fs::copy_file(work / "big.dat", game / "data/big.dat");
    // One removed.
    fs::remove(game / "empty.txt");
    EXPECT_EQ(Bad(), (std::set<std::string>{"bin/game.exe:changed", "data/deep/small.txt:changed",
                                            "empty.txt:missing"}));
}

TEST_F(FolderRecordPlan, VerifyAndRepairTrustNoRecordAndVerifyRenewsIt) {
    // A damaged file with a record that says it holds the manifest's bytes.
    std::string bytes = files["data/big.dat"];
    bytes[3 * kPiece] ^= 1;
    WriteFile(game / "data/big.dat", bytes);
    FolderRecord forged(kPiece);
    RecordedFile f;
    ASSERT_TRUE(FolderLookup(game).Identity("data/big.dat", f.identity));
    const ManifestEntry* e = manifest.Find("data/big.dat");
    f.whole = e->hash;
    for (const ManifestPiece& p : e->pieces) f.pieces.push_back(p.hash);
    forged.Put("data/big.dat", f);
    NextTick();
    ASSERT_TRUE(forged.Save(game));
    EXPECT_EQ(Bad(PlanPurpose::Update), std::set<std::string>{});  // the update takes its word
    EXPECT_EQ(Bad(PlanPurpose::Repair), std::set<std::string>{"data/big.dat:changed"});
    EXPECT_EQ(Bad(PlanPurpose::Verify), std::set<std::string>{"data/big.dat:changed"});
    // The verify's own record leaves the damaged file out: the update reads it now.
    NextTick();
    EXPECT_EQ(Bad(PlanPurpose::Update), std::set<std::string>{"data/big.dat:changed"});
}

TEST_F(FolderRecordPlan, LinkOnTheWayIsNotTakenForTheRecordedFile) {
    NextTick();
    ASSERT_EQ(Bad(), std::set<std::string>{});
    // The folder moved elsewhere and linked: the same inodes, reached through a link.
    fs::rename(game / "data", work / "data");
    fs::create_directory_symlink(work / "data", game / "data");
    EXPECT_EQ(Bad(),
              (std::set<std::string>{"data/big.dat:missing", "data/deep/small.txt:missing"}));
}

}  // namespace
