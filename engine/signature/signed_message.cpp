/*
 * Builds the signed bytes by appending each part to one string in a fixed order.
 */
#include "signature/signed_message.h"

#include <cstdint>

std::string SignedMessage(const std::string& path, const ContentHash& hash) {
    std::string message(kSignatureFormatTag);
    message.push_back('\0');
    const auto length = static_cast<std::uint32_t>(path.size());
    // Highest byte first: "dat/p1.7z" has 9 characters, giving 00 00 00 09.
    for (int shift = 24; shift >= 0; shift -= 8)
        message.push_back(static_cast<char>((length >> shift) & 0xFF));
    message += path;
    message.append(reinterpret_cast<const char*>(hash.data()), hash.size());
    return message;
}
