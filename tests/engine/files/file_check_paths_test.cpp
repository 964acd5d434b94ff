// File-check paths come from the server: only regular files inside the game folder are read, and
// a path that points anywhere else is skipped without a request, so the server learns nothing
// about the player's other files.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "files/file_in_folder.h"
#include "update_fixture.h"

namespace {
using Names = std::vector<std::string>;
const std::string kItem = "id,name\n1,sword\n";
const std::string kSecret = "-----BEGIN OPENSSH PRIVATE KEY-----\n";

// Runs `run` on its own thread; a run that never ends (a read of /dev/zero, an open of a FIFO)
// fails the whole test program instead of hanging it.
template <typename T>
T Within(std::chrono::seconds limit, std::function<T()> run) {
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(run));
    std::future<T> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "the run did not end within %lld s: it reads outside the folder\n",
                     static_cast<long long>(limit.count()));
        std::_Exit(1);
    }
    return result.get();
}

struct FileCheckPaths : UpdateFixture {
    std::filesystem::path secret;  // a private file outside the game folder

    void SetUp() override {
        UpdateFixture::SetUp();
        secret = scratch / ".ssh/id_zorv";
        WriteFile(secret, kSecret);
        WriteFile(game / kItemTablePath, kItem);
        WriteFile(game / "data/ok.txt", kSecret);
        MakeArchive("fix.7z", {{"data/fixed.txt", "fixed"}});
    }

    // Fetched archives for one file-check entry whose checksum field is `checksum`.
    Names FetchedFor(const std::string& path, const std::string& checksum) {
        server.Reset();
        SetLists(OneServer(kItem), "\"" + path + "\" \"" + checksum + "\" \"fix.7z\"", "");
        const FlowResult result = Within<FlowResult>(std::chrono::seconds(60),
                                                     [&] { return UpdateThreadProc(Context()); });
        EXPECT_EQ(result, FlowResult::UpToDate) << ui.LastStatus();
        return Fetched();
    }
};
}  // namespace

TEST_F(FileCheckPaths, OnlyRegularFilesInsideTheFolderAreChecked) {
    const std::string outsideName = scratch.path().filename().string();
    const std::string secretCrc =
        ChecksumTextUpper(CCrc32::Compute(kSecret.data(), kSecret.size()));
    std::filesystem::create_symlink(secret, game / "key");
    std::filesystem::create_directory_symlink(scratch / ".ssh", game / "keys");
    std::filesystem::create_symlink(game / "data/ok.txt", game / "inner-link");
    ASSERT_EQ(::mkfifo((game / "pipe").c_str(), 0600), 0);

    const struct {
        const char* what;
        std::string path;
        bool fetchedWhenItMatches;  // the list's checksum is the target's
        bool fetchedWhenItDiffers;
    } cases[] = {
        {"a file of the folder", "data/ok.txt", false, true},
        {"the same with a Windows separator and a dot", ".\\data\\ok.txt", false, true},
        {"missing inside the folder", "data/none.txt", true, true},
        {"a home-relative name is a plain name in the folder", "~/.ssh/id_zorv", true, true},
        {"an endless device", "/dev/zero", false, false},
        {"an absolute path", secret.string(), false, false},
        {"up and out", "../" + outsideName + "/.ssh/id_zorv", false, false},
        {"up and out, Windows style", "..\\" + outsideName + "\\.ssh\\id_zorv", false, false},
        {"up and back in", "data/../data/ok.txt", false, false},
        {"a link to a file outside", "key", false, false},
        {"a linked folder on the way", "keys/id_zorv", false, false},
        {"a link even to a file inside", "inner-link", false, false},
        {"a FIFO", "pipe", false, false},
        {"a folder", "data", false, false},
        {"a Windows device", "data/nul.txt", false, false},
        {"an alternate stream", "data/ok.txt:x", false, false},
        // The launcher's own files: their checksums are nobody's to ask for.
        {"the version file", "game.ver", false, false},
        {"the run lock in capitals", ".\\.ZORV-LOCK", false, false},
        {"the installed manifest", ".zorv-manifest", false, false},
        {"the log", "Launcher.Log", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FetchedFor(c.path, secretCrc).size(), c.fetchedWhenItMatches ? 1u : 0u);
        EXPECT_EQ(FetchedFor(c.path, "00000000").size(), c.fetchedWhenItDiffers ? 1u : 0u);
    }
    EXPECT_EQ(ReadFile(secret), kSecret);
}

TEST_F(FileCheckPaths, SkippedEntriesDoNotStopLaterOnes) {
    SetLists(OneServer(kItem),
             "\"/dev/zero\" \"00000000\" \"zero.7z\"\r\n"
             "\"data/ok.txt\" \"00000000\" \"fix.7z\"",
             "");
    EXPECT_EQ(UpdateThreadProc(Context()), FlowResult::UpToDate);
    EXPECT_EQ(Fetched(), (Names{"fix.7z"}));
    EXPECT_EQ(ReadFile(game / "data/fixed.txt"), "fixed");
}

TEST(FileInFolder, OpensOnlyRegularFilesBelowTheFolder) {
    TempDir outside;
    TempDir dir;
    WriteFile(outside / "secret", "s");
    WriteFile(dir / "data/ok.txt", "ok");
    std::filesystem::create_symlink(outside / "secret", dir / "link");
    std::filesystem::create_symlink(outside / "gone", dir / "dangling");
    std::filesystem::create_directory_symlink(outside.path(), dir / "linkdir");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    using S = FolderFileState;
    const struct {
        std::string path;
        S state;
    } cases[] = {
        {"data/ok.txt", S::Opened},
        {"./data//ok.txt", S::Opened},
        {"data/none", S::Missing},
        {"none/x", S::Missing},
        {"data/ok.txt/x", S::Missing},
        {"", S::Refused},
        {".", S::Refused},
        {"data/", S::Refused},
        {"/etc/passwd", S::Refused},
        {"../x", S::Refused},
        {"data/../data/ok.txt", S::Refused},
        {"link", S::Refused},
        {"dangling", S::Refused},
        {"linkdir/secret", S::Refused},
        {"fifo", S::Refused},
        {std::string("data/ok.txt\0x", 13), S::Refused},
        {"CON", S::Refused},
        {"data/Aux.log", S::Refused},
        {"data/ok.txt:stream", S::Refused},
        {"data./ok.txt", S::Refused},
    };
    for (const auto& c : cases) {
        const FolderFile file = OpenFileInFolder(dir.path(), c.path);
        EXPECT_EQ(file.state, c.state) << c.path;
        EXPECT_EQ(static_cast<bool>(file.fd), c.state == S::Opened) << c.path;
    }
}

TEST(FileInFolder, ChecksumStopsWhenTheRunEnds) {
    TempDir dir;
    {
        WriteFile(dir / "two-blocks", std::string(3 << 20, 'x'));
        const std::atomic<bool> stop{true};
        std::uint32_t crc = 0;
        EXPECT_EQ(CCrc32().FileChecksumInFolder(dir.path(), "two-blocks", crc, &stop),
                  ChecksumState::Stopped);
        EXPECT_EQ(crc, 0xFFFFFFFFu);
        EXPECT_FALSE(CCrc32().FileChecksum(dir / "two-blocks", crc, &stop));
    }
    // A file far too big to read whole: only a stop raised during the reading ends it.
    const auto huge = dir / "huge";
    WriteFile(huge, "");
    std::filesystem::resize_file(huge, std::uintmax_t(1) << 36);  // sparse: takes no space
    std::atomic<bool> stop{false};
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    std::uint32_t crc = 0;
    EXPECT_EQ(CCrc32().FileChecksumInFolder(dir.path(), "huge", crc, &stop),
              ChecksumState::Stopped);
    raiser.join();
}

TEST(FileInFolder, PlainChecksumNeverWaitsOnAFifoNorReadsADevice) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::uint32_t crc = 0;
    EXPECT_FALSE(Within<bool>(std::chrono::seconds(30),
                              [&] { return CCrc32().FileChecksum(dir / "fifo", crc); }));
    EXPECT_FALSE(Within<bool>(std::chrono::seconds(30),
                              [&] { return CCrc32().FileChecksum("/dev/zero", crc); }));
    EXPECT_EQ(crc, 0xFFFFFFFFu);
}
