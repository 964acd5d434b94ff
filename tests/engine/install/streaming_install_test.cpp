// An archive installed while it downloads: its index is fetched ahead with ranged requests and
// its files decode into the staging folder behind the download, but nothing reaches the game
// folder before the download is whole; whenever the pieces fetched ahead, the download or the
// archive go wrong, the finished file is extracted as before.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "download/archive_download.h"
#include "files/staging_folder.h"
#include "flow/patch_step.h"
#include "flow/status_texts.h"
#include "hostile_archive.h"
#include "install/archive_extract.h"
#include "install/staged_archive.h"
#include "install/streaming_extract.h"
#include "signature/content_hash.h"
#include "signature/public_key.h"
#include "signature/secret_key.h"
#include "signature/signature_check.h"
#include "update_fixture.h"

namespace fs = std::filesystem;

namespace {

// The staged copy of `name` in any staging folder of `gameDir`, or an empty path.
fs::path StagedCopy(const fs::path& gameDir, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(gameDir, ec))
        if (entry.path().filename().string().rfind(kStagingPrefix, 0) == 0 &&
            fs::exists(entry.path() / name))
            return entry.path() / name;
    return {};
}

bool AnyStaging(const fs::path& gameDir) {
    for (const auto& entry : fs::directory_iterator(gameDir))
        if (entry.path().filename().string().rfind(kStagingPrefix, 0) == 0) return true;
    return false;
}

struct StreamingInstall : UpdateFixture {
    const std::string first = RandomBytes(3'000'000, 1);
    const std::string second = RandomBytes(3'000'000, 2);

    // Two files, stored: the first lies wholly in the first half of the archive.
    void ServeArchive() {
        MakeArchive("big.7z", {{"data/first.bin", first}, {"data/second.bin", second}}, "-mx0");
    }

    PatchContext StepContext() {
        PatchContext ctx;
        ctx.gameDir = game.path();
        ctx.url = server.url("/Launcher/dat/big.7z");
        ctx.userAgent = "zorv-test";
        ctx.ui = &ui;
        ctx.retry.timeScale = 0.01;
        return ctx;
    }
};

}  // namespace

// The download stalls just before its end. With ranges the first file is decoded into the
// staging folder meanwhile, and still nothing is in the game folder, also when the connection
// dropped on the way and the download resumed; without ranges (the server ignores them)
// nothing is staged before the download ends. Each installs the same files.
TEST_F(StreamingInstall, DecodesBehindTheDownloadAndMovesOnlyOnceItIsWhole) {
    ServeArchive();
    const auto size = fs::file_size(ArchivePath("big.7z"));
    const std::uint64_t dropAt = 1'000'000;
    const std::string stall =
        R"({"stall_after": )" + std::to_string(size - 100'000) + R"(, "stall_seconds": 3)";
    const struct {
        const char* name;
        std::string rule;
        bool staged;
    } cases[] = {
        {"ranges answered", stall + "}", true},
        {"ranges ignored", stall + R"(, "ignore_ranges": true})", false},
        // The first answer drops; the next ones (the ranges ahead, the resumed download) stall
        // at the same place of the file.
        {"dropped and resumed",
         R"([{"times": 1, "drop_after": )" + std::to_string(dropAt) + R"(}, {"stall_after": )" +
             std::to_string(size - 100'000 - dropAt) + R"(, "stall_seconds": 3}])",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game / "data");
        ui.Locked([&] { ui.statuses.clear(); });
        server.Reset();
        server.SetRule("/Launcher/dat/big.7z", c.rule);
        PatchOutcome outcome{};
        std::thread step([&] { outcome = DownloadAndInstall(StepContext()); });
        bool stagedEarly = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
        while (std::chrono::steady_clock::now() < until && !stagedEarly) {
            const fs::path staged = StagedCopy(game.path(), "data/first.bin");
            std::error_code ec;
            stagedEarly = !staged.empty() && fs::file_size(staged, ec) == first.size() &&
                          ReadFile(staged) == first;
            EXPECT_FALSE(fs::exists(game / "data/first.bin"));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const bool downloadedByThen = ui.Locked([&] {
            for (const auto& s : ui.statuses)
                if (s == status::kDownloaded) return true;
            return false;
        });
        step.join();
        EXPECT_FALSE(downloadedByThen) << ui.LastStatus();
        EXPECT_EQ(stagedEarly, c.staged);
        ASSERT_EQ(outcome, PatchOutcome::Installed) << ui.LastStatus();
        EXPECT_EQ(ReadFile(game / "data/first.bin"), first);
        EXPECT_EQ(ReadFile(game / "data/second.bin"), second);
        EXPECT_FALSE(AnyStaging(game.path()));
    }
}

// The server answers the download at once but holds the ranged requests: once the download is
// whole the finished file is extracted, rather than waiting for the pieces ahead.
TEST_F(StreamingInstall, PiecesAheadThatHangDelayNothing) {
    ServeArchive();
    server.SetRule("/Launcher/dat/big.7z",
                   R"([{"times": 1}, {"stall_after": 0, "stall_seconds": 60}])");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DownloadAndInstall(StepContext()), PatchOutcome::Installed) << ui.LastStatus();
    // Far below the transfer's own stall limit (20 s) and the server's hold (60 s).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(ReadFile(game / "data/second.bin"), second);
    EXPECT_FALSE(AnyStaging(game.path()));
}

// With publisher keys the signature is checked once the download is whole, before the staged
// archive moves: signed by another key, nothing is installed and the staging is gone.
TEST_F(StreamingInstall, OnlyASignedArchiveMovesIntoPlace) {
    ServeArchive();
    const std::string archive = ReadFile(ArchivePath("big.7z"));
    const SecretKey publisher = SecretKey::Generate();
    const SecretKey stranger = SecretKey::Generate();
    PublisherKeys keys;
    std::string why;
    ASSERT_TRUE(ParsePublicKeyList(PublicKeyText(publisher.Public()), keys, why)) << why;
    for (const SecretKey* signer : {&stranger, &publisher}) {
        const bool good = signer == &publisher;
        SCOPED_TRACE(good ? "the publisher's signature" : "another key's signature");
        fs::remove_all(game / "data");
        WriteFile(ArchivePath("big.7z.sig"), SignFile(*signer, "dat/big.7z", HashContent(archive)));
        PatchContext ctx = StepContext();
        ctx.publisherKeys = keys;
        EXPECT_EQ(DownloadAndInstall(ctx), good ? PatchOutcome::Installed : PatchOutcome::Failed)
            << ui.LastStatus();
        EXPECT_EQ(fs::exists(game / "data/first.bin"), good);
        EXPECT_FALSE(AnyStaging(game.path()));
    }
}

namespace {

enum class Fault { None, PiecesFromAnotherArchive, DownloadStartsOver, DamagedData, Stop };

struct StreamingCase {
    const char* name;
    Fault fault;
};

}  // namespace

// The streaming half alone, fed as the download feeds it, with the pieces ahead fetched by a
// function that reads them from a file: the same archive, or a lying server's other archive
// of the same size and layout. Only sound bytes, all from the file, give a staged archive.
TEST_F(StreamingInstall, OnlyTheDownloadedBytesWholeAndSoundAreStaged) {
    const StreamingCase cases[] = {
        {"sound", Fault::None},
        {"pieces ahead from another archive", Fault::PiecesFromAnotherArchive},
        {"the download starts over", Fault::DownloadStartsOver},
        {"a damaged byte in the data", Fault::DamagedData},
        {"the run is stopped", Fault::Stop},
    };
    // Index stored as it is: the same sizes and layout, another checksum.
    MakeArchive("a.7z", {{"data/first.bin", first}, {"data/second.bin", second}}, "-mx0 -mhc=off");
    std::string other = second;
    other[10] ^= 1;
    MakeArchive("b.7z", {{"data/first.bin", first}, {"data/second.bin", other}}, "-mx0 -mhc=off");
    const std::string archive = ReadFile(ArchivePath("a.7z"));
    ASSERT_EQ(archive.size(), fs::file_size(ArchivePath("b.7z")));

    for (const StreamingCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game / "data");
        const std::string served =
            ReadFile(ArchivePath(c.fault == Fault::PiecesFromAnotherArchive ? "b.7z" : "a.7z"));
        std::string downloaded = archive;
        if (c.fault == Fault::DamagedData) downloaded[downloaded.size() / 4] ^= 0x40;
        std::atomic<bool> stop{false};
        const fs::path file = scratch / "a.7z";
        {
            StreamingExtract streaming(
                file, "a.7z", game.path(),
                [&](std::uint64_t offset, std::size_t size, const std::atomic<bool>&) {
                    return std::vector<std::uint8_t>(served.begin() + offset,
                                                     served.begin() + offset + size);
                },
                &stop);
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            streaming.Begin(downloaded.size());
            constexpr std::size_t kPiece = 64 * 1024;
            bool startOver = c.fault == Fault::DownloadStartsOver;
            for (std::size_t at = 0; at < downloaded.size();) {
                const std::size_t n = std::min(kPiece, downloaded.size() - at);
                ASSERT_EQ(::pwrite(fd, downloaded.data() + at, n, at), static_cast<ssize_t>(n));
                streaming.Bytes(downloaded.data() + at, n);
                at += n;
                if (at == 2 * kPiece && startOver) {
                    streaming.Restart();
                    startOver = false;
                    at = 0;
                }
                if (at == 8 * kPiece && c.fault == Fault::Stop) stop = true;
                // A download slower than the index fetched ahead, as it is on any real line:
                // the decoding has begun before the last bytes come (a busy machine may start
                // its thread late, and a download that ends first is extracted instead).
                if (c.fault == Fault::None && downloaded.size() - at <= kPiece) {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (!AnyStaging(game.path()) && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            ::close(fd);
            std::unique_ptr<StagedArchive> staged = streaming.Finish();
            EXPECT_EQ(staged != nullptr, c.fault == Fault::None);
            if (staged) {
                staged->Install(&stop);
                EXPECT_EQ(ReadFile(game / "data/second.bin"), second);
            }
        }
        EXPECT_FALSE(AnyStaging(game.path()));
        EXPECT_EQ(fs::exists(game / "data/first.bin"), c.fault == Fault::None);
    }
}

// Before the signature is known the bytes are anybody's: an archive that asks for a larger
// dictionary, more entries or longer names in all than the unchecked budget allows is never
// decoded while it downloads, so no staging folder appears; it is extracted once whole (and
// signed).
TEST_F(StreamingInstall, ArchivesBeyondTheUncheckedBudgetWaitForTheWholeFile) {
    std::vector<HandEntry> many{{"data/first.bin", first}, {"data/second.bin", second}};
    for (int i = 0; i < 70'000; ++i) many.push_back({"many/" + std::to_string(i), ""});
    fs::create_directories(ArchivePath("many.7z").parent_path());
    WriteHand7z(ArchivePath("many.7z"), many);
    // Few entries, each named by 2 KB: 4.6 MB of names.
    std::vector<HandEntry> named{{"data/first.bin", first}, {"data/second.bin", second}};
    std::string folder = "long";
    for (int i = 0; i < 8; ++i) folder += "/" + std::string(240, static_cast<char>('a' + i));
    for (int i = 0; i < 2400; ++i) named.push_back({folder + "/" + std::to_string(i), ""});
    WriteHand7z(ArchivePath("names.7z"), named);
    MakeArchive("dictionary.7z", {{"data/first.bin", first + second + std::string(72u << 20, 'z')}},
                "-mx1 -md=128m");
    for (const char* name : {"dictionary.7z", "many.7z", "names.7z"}) {
        SCOPED_TRACE(name);
        fs::remove_all(game / "data");
        const std::string archive = ReadFile(ArchivePath(name));
        const fs::path file = scratch / name;
        {
            StreamingExtract streaming(
                file, name, game.path(),
                [&](std::uint64_t offset, std::size_t size, const std::atomic<bool>&) {
                    return std::vector<std::uint8_t>(archive.begin() + offset,
                                                     archive.begin() + offset + size);
                },
                nullptr);
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            streaming.Begin(archive.size());
            constexpr std::size_t kPiece = 256 * 1024;
            for (std::size_t at = 0; at < archive.size(); at += kPiece) {
                const std::size_t n = std::min(kPiece, archive.size() - at);
                ASSERT_EQ(::pwrite(fd, archive.data() + at, n, at), static_cast<ssize_t>(n));
                streaming.Bytes(archive.data() + at, n);
                if (at == 4 * kPiece) std::this_thread::sleep_for(std::chrono::milliseconds(300));
                EXPECT_FALSE(AnyStaging(game.path())) << at;
            }
            ::close(fd);
            EXPECT_EQ(streaming.Finish(), nullptr);
        }
        EXPECT_FALSE(AnyStaging(game.path()));
        ExtractArchive(file, game.path());
        EXPECT_EQ(ReadFile(game / "data/first.bin").substr(0, first.size()), first);
    }
}
