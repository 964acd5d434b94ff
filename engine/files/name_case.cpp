#include "files/name_case.h"

namespace {

// The upper case of one code point (itself when it has none, or none that we know).
char32_t Upper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0x80) return c;
    // Latin-1: à..þ without ÷, and ÿ.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    // Latin Extended-A: pairs of upper then lower, shifted by one at ĸ and at ŉ.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c & ~char32_t{1};
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    // Latin Extended-B: ơ and ư of Vietnamese.
    if (c == 0x1A1 || c == 0x1B0) return c - 1;
    // Greek: α..ω without final sigma, which NTFS keeps apart.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    // Cyrillic: а..я and ѐ..џ.
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    // Latin Extended Additional (the Vietnamese letters with two marks among them): pairs of
    // upper then lower, except ẖ..ẟ.
    if (c >= 0x1E00 && c <= 0x1EFF && !(c >= 0x1E96 && c <= 0x1E9F)) return c & ~char32_t{1};
    return c;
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
