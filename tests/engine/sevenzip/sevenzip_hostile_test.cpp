// Our own 7z reader against archives an attacker or a broken disk could hand it: cut short,
// bytes flipped in data and in the headers (with the checksums made to match again), names
// leading out of the folder, links. It must refuse them with ExtractError, never write
// outside the staging folder, and never crash.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "files/crc32.h"
#include "hostile_archive.h"
#include "install/archive_extract.h"
#include "sevenzip/sevenzip_extract.h"
#include "sevenzip_corpus.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::uint64_t Le64(const std::string& s, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

void PutLe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// Makes both header checksums match the bytes again, so that only the structure is wrong.
void FixChecksums(std::string& bytes) {
    const std::uint64_t offset = Le64(bytes, 12);
    const std::uint64_t size = Le64(bytes, 20);
    if (32 + offset + size <= bytes.size())
        PutLe32(bytes, 28, CCrc32::Compute(bytes.data() + 32 + offset, size));
    PutLe32(bytes, 8, CCrc32::Compute(bytes.data() + 12, 20));
}

// Extracts into work/out; answers "" on success, "unsupported", or the error text.
std::string Outcome(const fs::path& work, const std::string& bytes, unsigned threads = 2) {
    // A changed mode byte may leave a read-only file, which Windows does not remove.
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(work / "out", ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove_all(work / "out");
    fs::create_directories(work / "out");
    WriteFile(work / "x.7z", bytes);
    try {
        const SevenZipResult r = ExtractSevenZip(work / "x.7z", work / "out", nullptr, threads);
        return r.unsupported ? "unsupported" : "";
    } catch (const ExtractError& e) {
        return e.what();
    }
}

// Nothing may appear beside the archive and the staging folder.
void ExpectNothingOutside(const fs::path& work) {
    for (const auto& e : fs::directory_iterator(work)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "x.7z" || name == "out" || name == "src" || name == "a.7z") << name;
    }
}

class SevenZipHostile : public ::testing::Test {
protected:
    void Make(const std::string& options) {
        fs::remove_all(work_ / "src");
        fs::remove(work_ / "a.7z");
        WriteSourceTree(work_ / "src", false);
        Make7zWith(work_ / "a.7z", work_ / "src", options);
        good_ = ReadFile(work_ / "a.7z");
    }
    TempDir work_;
    std::string good_;
};

}  // namespace

TEST_F(SevenZipHostile, TruncatedArchivesAreRefused) {
    for (const char* options : {"-m0=Copy -mhc=off", "-mx=1", "-mf=BCJ -m0=lzma"}) {
        SCOPED_TRACE(options);
        Make(options);
        ASSERT_EQ(Outcome(work_.path(), good_), "");
        const std::size_t n = good_.size();
        for (std::size_t cut : {std::size_t{0}, std::size_t{6}, std::size_t{31}, std::size_t{32},
                                std::size_t{100}, n / 2, n - 40, n - 1}) {
            EXPECT_NE(Outcome(work_.path(), good_.substr(0, cut)), "") << "cut at " << cut;
        }
    }
}

TEST_F(SevenZipHostile, FlippedDataFailsTheChecksum) {
    for (const char* options : {"-m0=Copy -mhc=off", "-mx=1", "-mx=5 -mf=BCJ"}) {
        SCOPED_TRACE(options);
        Make(options);
        const std::uint64_t packedEnd = 32 + Le64(good_, 12);
        // (The last bytes of an LZMA stream may be ones the decoder never looks at.)
        for (std::uint64_t at : {std::uint64_t{40}, packedEnd / 3, packedEnd / 2}) {
            std::string bad = good_;
            bad[at] = static_cast<char>(bad[at] ^ 0x10);
            const std::string outcome = Outcome(work_.path(), bad);
            EXPECT_NE(outcome, "") << "byte " << at;
            EXPECT_NE(outcome, "unsupported") << "byte " << at;
        }
    }
}

TEST_F(SevenZipHostile, BadStartHeaderIsRefused) {
    Make("-mx=1");
    std::string bad = good_;
    bad[13] ^= 1;  // the end header's offset, checksum left as it was
    EXPECT_NE(Outcome(work_.path(), bad), "");
    // Offsets that point past the end or inside the data, with a matching checksum.
    for (std::uint64_t offset :
         {std::uint64_t{1} << 40, std::uint64_t{~0ull - 8}, std::uint64_t{0}, std::uint64_t{10}}) {
        bad = good_;
        for (int i = 0; i < 8; ++i) bad[12 + i] = static_cast<char>(offset >> (8 * i));
        PutLe32(bad, 8, CCrc32::Compute(bad.data() + 12, 20));
        EXPECT_NE(Outcome(work_.path(), bad), "") << offset;
    }
    bad = good_;
    bad[0] = 'X';
    EXPECT_NE(Outcome(work_.path(), bad), "");
}

// Every byte of a plain end header changed in turn, checksums fixed: refused, or decoded sound,
// and never a write outside the staging folder.
TEST_F(SevenZipHostile, EveryHeaderByteChanged) {
    Make("-m0=Copy -mhc=off -ms=off");
    const std::size_t start = 32 + Le64(good_, 12);
    for (std::size_t at = start; at < good_.size(); ++at) {
        for (int change : {1, 0x7F, 0xFF}) {
            std::string bad = good_;
            bad[at] = static_cast<char>(change == 1 ? bad[at] + 1 : change);
            FixChecksums(bad);
            Outcome(work_.path(), bad, 1 + at % 2);
        }
    }
    ExpectNothingOutside(work_.path());
}

TEST_F(SevenZipHostile, NamesAndLinksThatMayNotBeExtracted) {
    const std::vector<std::vector<RawEntry>> cases = {
        {{"../evil.txt", "x"}},
        {{"a/../../evil.txt", "x"}},
        {{"/etc/evil", "x"}},
        {{"C:\\evil.txt", "x"}},
        {{"link", "", "/etc/passwd"}},
        {{"same.txt", "1"}, {"same.txt", "2"}},
        {{"x", "file"}, {"x/y", "inside a file"}},
    };
    for (const auto& entries : cases) {
        SCOPED_TRACE(entries[0].name);
        WriteRaw7z(work_ / "x.7z", entries);
        const std::string bytes = ReadFile(work_ / "x.7z");
        const std::string outcome = Outcome(work_.path(), bytes);
        EXPECT_NE(outcome, "");
        EXPECT_NE(outcome, "unsupported");
    }
    ExpectNothingOutside(work_.path());
    WriteRaw7z(work_ / "x.7z", {{"dir/./ok.txt", "fine"}});
    EXPECT_EQ(Outcome(work_.path(), ReadFile(work_ / "x.7z")), "");
    EXPECT_EQ(ReadFile(work_ / "out/dir/ok.txt"), "fine");
}

TEST_F(SevenZipHostile, StopFlagEndsTheExtraction) {
    Make("-mx=1");
    fs::create_directories(work_ / "out");
    std::atomic<bool> stop{true};
    try {
        ExtractSevenZip(work_ / "a.7z", work_ / "out", &stop, 2);
        ADD_FAILURE() << "no error";
    } catch (const ExtractError& e) {
        EXPECT_STREQ(e.what(), "stopped");
    }
}
