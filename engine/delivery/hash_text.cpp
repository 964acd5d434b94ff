/*
 * Writes a hash as hexadecimal text and reads it back, the high half of each byte first, so that a
 * byte 0xAF becomes "af" and returns as 0xAF.
 */
#include "delivery/hash_text.h"

namespace {
int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string HashText(const ContentHash& hash) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (unsigned char b : hash) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

// A bad digit ends the parse midway with the bytes before it already stored, so `hash` counts only
// when this returns true.
bool ParseHashText(std::string_view text, ContentHash& hash) {
    if (text.size() != 2 * hash.size()) return false;
    for (std::size_t i = 0; i < hash.size(); ++i) {
        const int high = Digit(text[2 * i]), low = Digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        hash[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}
