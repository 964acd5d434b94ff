// Our own 7z reader on any bytes: as an end header alone, and as a whole archive whose two
// header checksums are made to match (so that the fuzzer gets past them). Whatever the bytes,
// the reader answers an index, "unsupported" or ExtractError; an index it answers keeps every
// packed stream inside the file and every file inside its folder; decoding never yields more
// or less than the index says; an extraction writes only folders and plain files, inside the
// staging folder.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "files/crc32.h"
#include "fuzz_support.h"
#include "install/archive_extract.h"
#include "sevenzip/byte_source.h"
#include "sevenzip/decode_jobs.h"
#include "sevenzip/header_reader.h"
#include "sevenzip/sevenzip_extract.h"
#include "sevenzip/stream_decoder.h"

namespace fs = std::filesystem;
using namespace sevenzip;

namespace {

constexpr std::uint64_t kMaxDecoded = 16u << 20;  // keeps each run quick

std::uint64_t Le64(const std::string& s, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

void PutLe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

void FixChecksums(std::string& bytes) {
    if (bytes.size() < 32) return;
    const std::uint64_t offset = Le64(bytes, 12);
    const std::uint64_t size = Le64(bytes, 20);
    if (offset < bytes.size() && size <= bytes.size() - 32 - offset && 32 + offset <= bytes.size())
        PutLe32(bytes, 28, CCrc32::Compute(bytes.data() + 32 + offset, size));
    PutLe32(bytes, 8, CCrc32::Compute(bytes.data() + 12, 20));
}

void CheckIndex(const Index& index, std::uint64_t fileSize) {
    for (const Folder& f : index.folders) {
        FUZZ_CHECK(f.packOffset >= 32 && f.packOffset <= fileSize);
        FUZZ_CHECK(f.packSize <= fileSize - f.packOffset);
        std::uint64_t sum = 0;
        for (std::uint32_t e : f.files) {
            FUZZ_CHECK(e < index.entries.size());
            FUZZ_CHECK(index.entries[e].folderOffset == sum);
            sum += index.entries[e].size;
        }
        FUZZ_CHECK(f.files.empty() || sum == f.unpackSize);
    }
}

void DecodeAll(const ByteSource& source, const Index& index) {
    std::uint64_t total = 0;
    for (const Folder& f : index.folders) total += f.unpackSize;
    if (total > kMaxDecoded) return;
    for (const DecodeJob& job : PlanJobs(source, index, nullptr)) {
        std::uint64_t got = 0;
        DecodeRunTo(
            source, index.folders[job.folder], job.run,
            [&](const std::uint8_t*, std::size_t n) { got += n; }, nullptr);
        FUZZ_CHECK(got == job.run.unpackSize);
    }
}

void ExtractAndCheck(const std::string& bytes) {
    const fs::path archive = FuzzScratchDir() / "in.7z";
    const fs::path staging = FuzzScratchDir() / "staging";
    WriteFuzzFile(archive, bytes);
    fs::create_directories(staging);
    EmptyFuzzDir(staging);
    try {
        ExtractSevenZip(archive, staging, nullptr, 2);
    } catch (const ExtractError&) {
    }
    for (const auto& e : fs::recursive_directory_iterator(staging)) {
        struct stat st {};
        FUZZ_CHECK(::lstat(e.path().c_str(), &st) == 0);
        FUZZ_CHECK(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
        FUZZ_CHECK((st.st_mode & (S_ISUID | S_ISGID | S_IWOTH)) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        CheckIndex(ParseHeader(data, size, 1u << 20), 1u << 20);
    } catch (const ExtractError&) {
    } catch (const SevenZipUnsupported&) {
    }

    std::string bytes = FuzzBytes(data, size);
    FixChecksums(bytes);
    const MemorySource source(bytes.data(), bytes.size());
    std::uint64_t total = 0;
    try {
        const Index index = ReadIndex(source);
        CheckIndex(index, bytes.size());
        for (const Folder& f : index.folders) total += f.unpackSize;
        DecodeAll(source, index);
    } catch (const ExtractError&) {
        return 0;
    } catch (const SevenZipUnsupported&) {
        return 0;
    }
    if (total <= kMaxDecoded) ExtractAndCheck(bytes);
    return 0;
}
