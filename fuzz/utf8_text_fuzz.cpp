// UTF-8 decoding of the server list, on any bytes. The decoder reads a prefix of the text: what
// it answers, encoded again, must be exactly the bytes it read (after CR LF became LF and a 0x1A
// ended the text), so an overlong form or an encoded surrogate can never pass as another
// character. The byte widening used for the other lists must give back every byte.
#include <cstdint>
#include <string>

#include "base/utf8_text.h"
#include "fuzz_support.h"

namespace {

// The bytes as the decoder sees them: cut at the first 0x1A, every CR LF read as LF.
std::string AsTextStream(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out.push_back(bytes[i]);
    }
    return out;
}

bool WellFormedUtf16(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xDC00 && c < 0xE000) return false;  // a low surrogate alone
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] >= 0xE000) return false;
            ++i;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = FuzzBytes(data, size);

    const std::u16string text = DecodeUtf8Text(bytes);
    FUZZ_CHECK(WellFormedUtf16(text));
    FUZZ_CHECK(text.find(u'\x1A') == std::u16string::npos);
    const std::string encoded = ToUtf8(text);
    const std::string stream = AsTextStream(bytes);
    FUZZ_CHECK(stream.compare(0, encoded.size(), encoded) == 0);
    // Decoding what was read gives it back unchanged, CR LF pairs apart (read as LF again).
    if (encoded.find("\r\n") == std::string::npos) FUZZ_CHECK(DecodeUtf8Text(encoded) == text);

    const std::u16string wide = WidenBytes(bytes);
    FUZZ_CHECK(wide.size() == bytes.size());
    FUZZ_CHECK(NarrowLow8(wide) == bytes);

    // Any 16-bit text (a lone surrogate too) converts to UTF-8 that decodes cleanly.
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const std::string converted = ToUtf8(units);
    const std::u16string back = DecodeUtf8Text(converted);
    FUZZ_CHECK(WellFormedUtf16(back));
    FUZZ_CHECK(ToUtf8(back) == AsTextStream(converted));
    return 0;
}
