#include "files/name_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

struct CaseMapping {
    std::uint16_t lower;  // a code point with a simple upper-case mapping
    std::uint16_t upper;  // that mapping
};

// Every such code point of the Basic Multilingual Plane, sorted.
constexpr CaseMapping kUpperCase[] = {
#include "files/name_case_table.inc"
};

// The simple upper-case mapping of one code point of the Basic Multilingual Plane (itself when
// it has none). NTFS's upper-case table, written onto each volume when it is formatted, holds
// this mapping (a volume formatted by an older Windows fewer of its letters): names that fold
// apart here are two files on every volume.
char32_t Upper(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 0x20 : c;
    const auto found =
        std::lower_bound(std::begin(kUpperCase), std::end(kUpperCase), c,
                         [](const CaseMapping& m, char32_t code) { return m.lower < code; });
    return found != std::end(kUpperCase) && found->lower == c ? found->upper : c;
}

void Append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool Continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

std::string FoldNameCase(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto b0 = static_cast<unsigned char>(name[i]);
        // Only one- to three-byte forms hold letters that fold; everything else is copied.
        if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < name.size() &&
            Continuation(static_cast<unsigned char>(name[i + 1]))) {
            const char32_t c = ((b0 & 0x1F) << 6) | (name[i + 1] & 0x3F);
            Append(out, Upper(c));
            i += 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF && i + 2 < name.size() &&
                   Continuation(static_cast<unsigned char>(name[i + 1])) &&
                   Continuation(static_cast<unsigned char>(name[i + 2]))) {
            const char32_t c =
                ((b0 & 0x0F) << 12) | ((name[i + 1] & 0x3F) << 6) | (name[i + 2] & 0x3F);
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) {  // overlong or a surrogate
                out.append(name.substr(i, 3));
            } else {
                Append(out, Upper(c));
            }
            i += 3;
        } else {
            out += static_cast<char>(b0 < 0x80 ? Upper(b0) : b0);
            ++i;
        }
    }
    return out;
}
