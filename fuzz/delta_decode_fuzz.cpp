// A delta from the network, in one frame or in segments, fed in slices of any size: both decoders
// either refuse it or rebuild the same bytes, and the mapped one never writes past its file.
// The first byte of the input sets the slice; the rest is the delta. The old file is fixed (as
// fuzz/make_delta_seeds.py writes it), the new file 80,000 bytes long.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "base/errors.h"
#include "delivery/mapped_delta.h"
#include "delivery/mapped_file.h"
#include "delivery/zstd_frames.h"
#include "fuzz_support.h"

namespace {
constexpr std::size_t kReferenceSize = 65536;
constexpr std::size_t kNewSize = 80000;

const std::string& Reference() {
    static const std::string bytes = [] {
        std::string s(kReferenceSize, '\0');
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * i + i / 7) & 0xff);
        return s;
    }();
    return bytes;
}

struct Files {
    int old = -1;
    int now = -1;
    Files() {
        const std::filesystem::path dir = FuzzScratchDir();
        WriteFuzzFile(dir / "old", Reference());
        old = ::open((dir / "old").c_str(), O_RDONLY | O_CLOEXEC);
        now = ::open((dir / "new").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        FUZZ_CHECK(old >= 0 && now >= 0);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t slice = 1 + data[0] % 64 * 97;
    const std::string delta = FuzzBytes(data + 1, size - 1);

    std::string memory;
    bool memoryWhole = false, memoryRefused = false;
    try {
        FrameStreamDecoder decoder(
            [&](const char* d, std::size_t n) {
                memory.append(d, n);
                FUZZ_CHECK(memory.size() <= (64u << 20));
            },
            Reference(), 20);  // a frame that asks for a larger window is refused
        for (std::size_t at = 0; at < delta.size(); at += slice)
            decoder.Feed(delta.data() + at, std::min(slice, delta.size() - at));
        memoryWhole = decoder.AtFrameEnd();
    } catch (const ExtractError&) {
        memoryRefused = true;
    }

    static const Files files;
    static const MappedFile old(files.old, "old");
    std::string mapped;
    bool mappedWhole = false;
    try {
        MappedDeltaDecoder decoder(
            files.now, kNewSize, old, [&](const char* d, std::size_t n) { mapped.append(d, n); },
            "new");
        for (std::size_t at = 0; at < delta.size(); at += slice)
            decoder.Feed(delta.data() + at, std::min(slice, delta.size() - at));
        mappedWhole = decoder.AtFrameEnd();
    } catch (const ExtractError&) {
    }
    FUZZ_CHECK(mapped.size() <= kNewSize);
    // Whole for the mapped decoder: the file filled exactly, as the other decoder rebuilt it
    // (unless it refused, say, a window over 1 MiB, which the mapped file needs no memory for).
    if (mappedWhole && !memoryRefused) {
        FUZZ_CHECK(memoryWhole);
        FUZZ_CHECK(memory == mapped);
    }
    return 0;
}
