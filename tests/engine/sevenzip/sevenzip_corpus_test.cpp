// Our own 7z reader against 7-Zip itself: archives made by `7zz` with many settings must come
// out byte for byte as `7zz x` extracts them, on one thread and on several; what the reader
// does not decode must be answered as unsupported, with nothing written.
#include "sevenzip_corpus.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "install/archive_extract.h"
#include "sevenzip/byte_source.h"
#include "sevenzip/decode_jobs.h"
#include "sevenzip/header_reader.h"
#include "sevenzip/sevenzip_extract.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

class SevenZipCorpus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        WriteSourceTree(*dir_ / "small", false);
        WriteSourceTree(*dir_ / "big", true);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
};
TempDir* SevenZipCorpus::dir_ = nullptr;

struct Case {
    const char* name;
    const char* options;
    bool big;
};

// What ours and 7-Zip's extraction must agree on.
void ExpectSameAs7zz(const fs::path& archive, const fs::path& work, unsigned threads) {
    const fs::path ours = work / ("ours" + std::to_string(threads));
    const fs::path theirs = work / "theirs";
    fs::create_directories(ours);
    if (!fs::exists(theirs)) Extract7zz(archive, theirs);
    const SevenZipResult result = ExtractSevenZip(archive, ours, nullptr, threads);
    ASSERT_FALSE(result.unsupported) << result.why;
    EXPECT_EQ(CompareTrees(ours, theirs), "") << "threads " << threads;
    std::size_t onDisk = 0;
    for (auto it = fs::recursive_directory_iterator(ours); it != fs::end(it); ++it) ++onDisk;
    // Every entry is listed; folders made only as parents are not entries.
    EXPECT_LE(result.entries.size(), onDisk);
    EXPECT_GT(result.entries.size(), 0u);
}

}  // namespace

TEST_F(SevenZipCorpus, SameBytesAs7zzForEverySetting) {
    const Case cases[] = {
        {"default", "", false},
        {"solid_mx5", "-ms=on -mx=5", false},
        {"nonsolid_mx1", "-ms=off -mx=1", false},
        {"store_mx0", "-mx=0", false},
        {"mx9_one_thread", "-mx=9 -mmt=1", false},
        {"mx5_two_threads", "-mx=5 -mmt=2", false},
        {"mx1_four_threads", "-mx=1 -mmt=4", false},
        {"lzma", "-m0=lzma", false},
        {"lzma2", "-m0=lzma2 -mx=3", false},
        {"bcj_lzma2", "-mf=BCJ", false},
        {"bcj_lzma", "-m0=lzma -mf=BCJ", false},
        {"copy", "-m0=Copy", false},
        {"plain_header", "-mhc=off", false},
        {"blocks_per_file", "-ms=e", false},
        {"big_blocks_two_threads", "-mx=1 -mmt=2 -md=1m", true},
        {"big_solid_blocks_four_threads", "-mx=1 -mmt=4 -md=2m -ms=16m", true},
        {"big_one_block", "-mx=1 -mmt=1", true},
        {"big_bcj", "-mx=1 -mmt=2 -md=1m -mf=BCJ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        const fs::path archive = work / "a.7z";
        Make7zWith(archive, *dir_ / (c.big ? "big" : "small"), c.options);
        for (unsigned threads : {1u, 2u, 4u}) ExpectSameAs7zz(archive, work.path(), threads);
    }
}

// The unix mode stored by 7-Zip comes back in the entry list and on the staged file.
TEST_F(SevenZipCorpus, EntriesCarryNamesAndModes) {
    TempDir work;
    Make7zWith(work / "a.7z", *dir_ / "small", "");
    fs::create_directories(work / "out");
    const SevenZipResult result = ExtractSevenZip(work / "a.7z", work / "out", nullptr, 2);
    ASSERT_FALSE(result.unsupported);
    bool sawExe = false, sawEmptyDir = false, sawVietnamese = false;
    for (const SevenZipEntry& e : result.entries) {
        if (e.name == "bin/game.exe") {
            sawExe = true;
            EXPECT_FALSE(e.directory);
            EXPECT_TRUE(e.hasUnixMode);
            EXPECT_EQ(e.mode, 0755u);
        }
        if (e.name == "empty dir") sawEmptyDir = e.directory;
        if (e.name == "Trò chơi/Đồ họa/ảnh.dat") sawVietnamese = true;
    }
    EXPECT_TRUE(sawExe && sawEmptyDir && sawVietnamese);
    struct stat st {};
    ASSERT_EQ(::stat((work / "out/bin/game.exe").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// 7-Zip compressing on several threads starts its LZMA2 blocks afresh: such a folder is cut
// into several jobs, each decodable alone.
TEST_F(SevenZipCorpus, MultiBlockStreamsAreSplit) {
    TempDir work;
    Make7zWith(work / "a.7z", *dir_ / "big", "-mx=1 -mmt=2 -md=1m");
    const sevenzip::FileSource source(work / "a.7z");
    const sevenzip::Index index = sevenzip::ReadIndex(source);
    const auto jobs = sevenzip::PlanJobs(source, index, nullptr);
    EXPECT_GT(jobs.size(), index.folders.size() + 2);
    std::uint64_t total = 0;
    for (const auto& j : jobs) total += j.run.unpackSize;
    std::uint64_t expected = 0;
    for (const auto& f : index.folders) expected += f.unpackSize;
    EXPECT_EQ(total, expected);
}

TEST_F(SevenZipCorpus, OtherCodersAreLeftToLibarchive) {
    const Case cases[] = {
        {"bcj2", "-mf=BCJ2", false},
        {"ppmd", "-m0=PPMd", false},
        {"bzip2", "-m0=BZip2", false},
        {"deflate", "-m0=Deflate", false},
        {"arm64", "-mf=ARM64", false},
        {"encrypted", "-psecret", false},
        {"encrypted_header", "-psecret -mhe=on", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        Make7zWith(work / "a.7z", *dir_ / "small", c.options);
        fs::create_directories(work / "out");
        const SevenZipResult result = ExtractSevenZip(work / "a.7z", work / "out", nullptr, 2);
        EXPECT_TRUE(result.unsupported);
        EXPECT_FALSE(result.why.empty());
        EXPECT_TRUE(fs::is_empty(work / "out"));
    }
}

TEST_F(SevenZipCorpus, EmptyArchiveHasNoEntries) {
    TempDir work;
    fs::create_directories(work / "src" / "only");
    Make7zWith(work / "a.7z", work / "src" / "only", "");  // 7-Zip writes an archive of nothing
    fs::create_directories(work / "out");
    const SevenZipResult result = ExtractSevenZip(work / "a.7z", work / "out", nullptr, 2);
    EXPECT_FALSE(result.unsupported);
    EXPECT_TRUE(result.entries.empty());
}
