// A 7z header may claim any count in a few bytes: the reader allocates only what the bytes
// present can fill, and refuses the claim before it allocates for it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "base/errors.h"
#include "sevenzip/header_reader.h"

namespace {

// The largest single allocation made through operator new since the last reset.
std::atomic<std::size_t> g_largest{0};

void Note(std::size_t size) {
    std::size_t seen = g_largest.load();
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}

}  // namespace

void* operator new(std::size_t size) {
    Note(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// 7z's variable-length number in its longest form: 0xFF and eight bytes.
std::string Number(std::uint64_t v) {
    std::string s(1, '\xFF');
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

}  // namespace

TEST(SevenZipHeaderClaims, CountsTheBytesCannotHoldAreRefusedBeforeAllocating) {
    constexpr std::size_t kFiller = 1u << 20;
    const std::string filler(kFiller, '\0');
    const struct {
        const char* what;
        std::string header;
    } cases[] = {
        // Packed streams, every checksum "defined", none of them there.
        {"checksums",
         std::string("\x01\x04\x06\x00", 4) + Number(kFiller - 64) + "\x0A\x01" + filler},
        // Files whose times are all "defined", with room for a quarter of them.
        {"file times", std::string("\x01\x05", 2) + Number(kFiller / 4 - 64) + "\x14" +
                           Number(kFiller + 2) + std::string("\x01\x00", 2) + filler},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_largest = 0;
        EXPECT_THROW(sevenzip::ParseHeader(reinterpret_cast<const std::uint8_t*>(c.header.data()),
                                           c.header.size(), 32),
                     ExtractError);
        EXPECT_LE(g_largest.load(), c.header.size() / 4 + (64u << 10));
    }
}
