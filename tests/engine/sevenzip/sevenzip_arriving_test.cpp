// Our own 7z reader decoding an archive while it "downloads": a thread writes the file piece
// by piece and tells the source after each piece, as the download does; the headers at the
// end are handed over first, as ranged requests would fetch them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "install/archive_extract.h"
#include "sevenzip/arriving_source.h"
#include "sevenzip/sevenzip_extract.h"
#include "sevenzip_corpus.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using sevenzip::ArrivingSource;

namespace {

enum class Ending { Complete, Fails, StartsOver };

// Writes `bytes` to `file` in pieces, feeding `source`; stops after `upTo` bytes and ends the
// download as `ending` says.
void Feed(const fs::path& file, const std::string& bytes, ArrivingSource& source, std::size_t upTo,
          Ending ending) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::size_t at = 0; at < upTo; at += kPiece) {
        const std::size_t n = std::min(kPiece, upTo - at);
        ASSERT_EQ(::write(fd, bytes.data() + at, n), static_cast<ssize_t>(n));
        source.Bytes(bytes.data() + at, n);
        if (at % (16 * kPiece) == 0) std::this_thread::yield();
    }
    ::close(fd);
    if (ending == Ending::StartsOver) source.Restart();
    source.End(ending == Ending::Complete);
}

class SevenZipArriving : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSourceTree(work_ / "src", true);
        Make7zWith(work_ / "a.7z", work_ / "src", "-mx=1 -mmt=2 -md=1m -ms=8m");
        bytes_ = ReadFile(work_ / "a.7z");
        fs::create_directories(work_ / "out");
    }
    // The last 64 KiB, where the end header (and a packed one just before it) lie.
    void AddTail(ArrivingSource& source) {
        const std::size_t tail = std::min<std::size_t>(bytes_.size(), 64 * 1024);
        source.AddRange(bytes_.size() - tail,
                        std::vector<std::uint8_t>(bytes_.end() - tail, bytes_.end()));
    }
    TempDir work_;
    std::string bytes_;
};

}  // namespace

TEST_F(SevenZipArriving, DecodesBehindTheDownload) {
    for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        fs::remove_all(work_ / "out");
        fs::create_directories(work_ / "out");
        ArrivingSource source(work_ / "dl.7z", bytes_.size(), nullptr);
        AddTail(source);
        std::thread feeder(Feed, work_ / "dl.7z", std::cref(bytes_), std::ref(source),
                           bytes_.size(), Ending::Complete);
        SevenZipResult result;
        EXPECT_NO_THROW(result = ExtractSevenZip(source, work_ / "out", nullptr, threads));
        feeder.join();
        EXPECT_FALSE(result.unsupported);
        Extract7zz(work_ / "a.7z", work_ / "theirs");
        EXPECT_EQ(CompareTrees(work_ / "out", work_ / "theirs"), "");
    }
}

TEST_F(SevenZipArriving, FailedOrRestartedDownloadsFail) {
    for (Ending ending : {Ending::Fails, Ending::StartsOver}) {
        fs::remove_all(work_ / "out");
        fs::create_directories(work_ / "out");
        ArrivingSource source(work_ / "dl.7z", bytes_.size(), nullptr);
        AddTail(source);
        std::thread feeder(Feed, work_ / "dl.7z", std::cref(bytes_), std::ref(source),
                           bytes_.size() / 2, ending);
        EXPECT_THROW(ExtractSevenZip(source, work_ / "out", nullptr, 2), ExtractError);
        feeder.join();
    }
}

TEST_F(SevenZipArriving, StopEndsAWaitingRead) {
    std::atomic<bool> stop{false};
    WriteFile(work_ / "dl.7z", bytes_.substr(0, 100000));
    // The download has written 100000 bytes and stalls there.
    ArrivingSource stalled(work_ / "dl.7z", bytes_.size(), &stop);
    AddTail(stalled);
    stalled.Bytes(bytes_.data(), 100000);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop = true;
    });
    try {
        ExtractSevenZip(stalled, work_ / "out", &stop, 2);
        ADD_FAILURE() << "no error";
    } catch (const ExtractError& e) {
        EXPECT_STREQ(e.what(), "stopped");
    }
    stopper.join();
}
