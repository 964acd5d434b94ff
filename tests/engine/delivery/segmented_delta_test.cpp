// Deltas in segments, as made for files too large for one window: both decoders rebuild the new
// file however the bytes arrive, and refuse a segment that refers beyond the old file, a damaged
// header, a frame after a whole-file delta and a delta cut short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "base/errors.h"
#include "delivery/mapped_delta.h"
#include "delivery/mapped_file.h"
#include "delivery/zstd_frames.h"
#include "temp_dir.h"

namespace {
constexpr std::uint64_t kMiB = 1 << 20;

struct Rebuilt {
    std::string bytes;
    bool whole = false;  // the decoder saw the delta end exactly at its last frame
};

// Feeds `delta` to a decoder in slices of `slice` bytes. Throws what the decoder throws.
using Decode = std::function<Rebuilt(const std::string& reference, const std::string& delta,
                                     std::size_t size, std::size_t slice)>;

Rebuilt ThroughMemory(const std::string& reference, const std::string& delta, std::size_t,
                      std::size_t slice) {
    Rebuilt out;
    FrameStreamDecoder decoder([&](const char* d, std::size_t n) { out.bytes.append(d, n); },
                               reference);
    for (std::size_t at = 0; at < delta.size(); at += slice)
        decoder.Feed(delta.data() + at, std::min(slice, delta.size() - at));
    out.whole = decoder.AtFrameEnd();
    return out;
}

Rebuilt ThroughMappedFile(const std::string& reference, const std::string& delta, std::size_t size,
                          std::size_t slice) {
    TempDir dir;
    WriteFile(dir / "old", reference);
    const int oldFd = ::open((dir / "old").c_str(), O_RDONLY | O_CLOEXEC);
    const int newFd = ::open((dir / "new").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    Rebuilt out;
    try {
        const MappedFile old(oldFd, "old");
        MappedDeltaDecoder decoder(
            newFd, size, old, [](const char*, std::size_t) {}, "new");
        for (std::size_t at = 0; at < delta.size(); at += slice)
            decoder.Feed(delta.data() + at, std::min(slice, delta.size() - at));
        out.whole = decoder.AtFrameEnd();
    } catch (...) {
        ::close(oldFd);
        ::close(newFd);
        throw;
    }
    ::close(oldFd);
    ::close(newFd);
    out.bytes = ReadFile(dir / "new");
    return out;
}

struct Decoder {
    Decode decode;
    bool knowsSize;  // the mapped file's decoder is given the new file's size
};

class SegmentedDelta : public ::testing::TestWithParam<Decoder> {
protected:
    // The old file, and the new one: a stretch rewritten, 256 KiB inserted, 100 KiB cut.
    const std::string old = RandomBytes(5 * kMiB, 11);
    const std::string now = [this] {
        std::string s = old;
        s.replace(300000, 5000, RandomBytes(5000, 12));
        s.insert(2 * kMiB + 17, RandomBytes(256 << 10, 13));
        s.erase(4 * kMiB, 100000);
        return s;
    }();
    const std::string delta = EncodeSegmentedDelta(old, now, kMiB, kMiB / 2);
};

// A segment's header naming `offset` and `length` of the old file.
std::string Header(std::uint64_t offset, std::uint64_t length, std::uint32_t size = 16) {
    std::string h;
    for (std::uint64_t v : {std::uint64_t{kSegmentMagic}, std::uint64_t{size}})
        for (int i = 0; i < 4; ++i) h += static_cast<char>(v >> (8 * i));
    for (std::uint64_t v : {offset, length})
        for (int i = 0; i < 8; ++i) h += static_cast<char>(v >> (8 * i));
    return h;
}
}  // namespace

TEST_P(SegmentedDelta, RebuildsTheNewFileHoweverTheBytesArrive) {
    // Only what is new travels: the inserted and rewritten bytes, not the file.
    EXPECT_LT(delta.size(), (256u << 10) + 5000 + 64 * 1024);
    for (std::size_t slice : {std::size_t{1}, std::size_t{23}, std::size_t{4096}, delta.size()}) {
        const Rebuilt r = GetParam().decode(old, delta, now.size(), slice);
        EXPECT_TRUE(r.whole) << slice;
        EXPECT_TRUE(r.bytes == now) << slice;
    }
    // A delta in one frame still reads as before.
    const Rebuilt single = GetParam().decode(old, EncodeDelta(old, now), now.size(), 4096);
    EXPECT_TRUE(single.whole);
    EXPECT_TRUE(single.bytes == now);
}

TEST_P(SegmentedDelta, RefusesWhatDoesNotHold) {
    const std::size_t first = delta.find(Header(0, 0).substr(0, 4), 1);  // the second segment
    ASSERT_NE(first, std::string::npos);
    const std::string frame = EncodeDelta(old.substr(0, kMiB), now.substr(0, kMiB));
    struct Case {
        const char* what;
        std::string delta;
    } cases[] = {
        {"beyond the old file", Header(old.size() - 10, 11) + frame},
        {"offset past the end", Header(UINT64_MAX, 2) + frame},
        {"header of another size", Header(0, kMiB, 15) + frame},
        {"a frame after a whole-file frame", EncodeDelta(old, now) + frame},
        {"a frame after a segment without its header", delta.substr(0, first) + frame},
        {"a segment after the file is full", delta + Header(0, kMiB) + frame},
    };
    for (const Case& c : cases) {
        if (c.delta.size() > delta.size() && !GetParam().knowsSize) continue;
        EXPECT_THROW(GetParam().decode(old, c.delta, now.size(), 4096), ExtractError) << c.what;
    }
    // Cut short, in a header or in a frame: never taken for whole.
    for (std::size_t cut : {first + 10, first + kSegmentHeaderSize + 100, delta.size() - 1}) {
        Rebuilt r;
        try {
            r = GetParam().decode(old, delta.substr(0, cut), now.size(), 4096);
        } catch (const ExtractError&) {
            continue;
        }
        EXPECT_FALSE(r.whole) << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(BothDecoders, SegmentedDelta,
                         ::testing::Values(Decoder{ThroughMemory, false},
                                           Decoder{ThroughMappedFile, true}),
                         [](const auto& info) {
                             return std::string(info.param.knowsSize ? "MappedFile" : "Memory");
                         });
