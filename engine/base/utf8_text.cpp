/*
 * Converts text between UTF-8 bytes and UTF-16, and between bytes and 16-bit units of the same
 * value. File text is read in binary and passed to DecodeUtf8Text, which applies the text-mode
 * rules itself and stops at the first invalid sequence, keeping what came before. ToUtf8 goes the
 * other way and does not stop: it replaces what it cannot encode. The functions share no state.
 */
#include "base/utf8_text.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/long_paths.h"

// The caller gets no sign that the text was cut short.
std::u16string DecodeUtf8Text(const std::string& bytes) {
    std::u16string out;
    // Enough for any input: no sequence yields more units than it has bytes.
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    // Next byte as the text-mode stream delivers it: CR LF reads as LF, 0x1A ends the text.
    auto next = [&](unsigned char& c) -> bool {
        if (i >= n || p[i] == 0x1A) return false;
        // Only a CR directly before LF is skipped; a lone CR is kept.
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
        c = p[i++];
        return true;
    };
    unsigned char lead;
    while (next(lead)) {
        char32_t value;
        int more;
        char32_t lowest;  // the smallest value the sequence's length may carry
        if (lead < 0x80) {
            value = lead;
            more = 0;
            lowest = 0;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            // C3 A9 gives 3 here, then (3 << 6) | 0x29 = 0xE9.
            value = lead & 0x1F;
            more = 1;
            lowest = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            value = lead & 0x0F;
            more = 2;
            lowest = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            value = lead & 0x07;
            more = 3;
            lowest = 0x10000;
        } else {
            return out;  // a stray continuation byte or an impossible lead byte
        }
        for (int k = 0; k < more; ++k) {
            unsigned char c;
            // A sequence broken off by the end, 0x1A or a wrong byte adds nothing to the result.
            if (!next(c) || (c & 0xC0) != 0x80) return out;
            value = (value << 6) | (c & 0x3F);
        }
        // An overlong form (C0 A2 for '"') would let a field's quote hide in other bytes; a
        // surrogate is no character of its own. Both end the text like any invalid sequence.
        if (value < lowest || (value >= 0xD800 && value < 0xE000) || value > 0x10FFFF) return out;
        if (value >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(value));
        }
    }
    return out;
}

std::u16string ReadUtf8TextFile(const std::filesystem::path& path) {
    std::ifstream in(SystemPath(path), std::ios::binary);
    // A file that cannot be opened reads the same as an empty one.
    if (!in) return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeUtf8Text(bytes);
}

// Going through unsigned char keeps byte E9 as 0x00E9; a signed char would widen to 0xFFE9.
std::u16string WidenBytes(const std::string& bytes) {
    std::u16string out(bytes.size(), u'\0');
    std::transform(bytes.begin(), bytes.end(), out.begin(),
                   [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    return out;
}

// Undoes WidenBytes; units above 0xFF lose their high byte, so 0x0141 becomes 0x41.
std::string NarrowLow8(const std::u16string& text) {
    std::string out(text.size(), '\0');
    std::transform(text.begin(), text.end(), out.begin(),
                   [](char16_t c) { return static_cast<char>(c & 0xFF); });
    return out;
}

std::string ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Joins a surrogate pair, and ++i steps over its second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            // A surrogate without its partner becomes the replacement character.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // 0x20AC is written as E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}
