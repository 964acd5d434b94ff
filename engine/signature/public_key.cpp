/*
 * Converts public keys between raw bytes and text, and derives the short id that ties a signature
 * file to a key. List parsing splits the text and leaves each item to ParsePublicKey, which trims
 * it, drops the prefix and decodes strictly.
 */
#include "signature/public_key.h"

#include <cstdio>
#include <string_view>

#include "signature/base64_text.h"
#include "signature/content_hash.h"

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string PublicKeyText(const PublicKey& key) {
    return kPublicKeyPrefix +
           EncodeBase64({reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size()});
}

bool ParsePublicKey(const std::string& text, PublicKey& key, std::string& why) {
    std::string_view body = Trimmed(text);
    const std::string_view prefix(kPublicKeyPrefix);
    if (body.substr(0, prefix.size()) == prefix) body.remove_prefix(prefix.size());
    std::string bytes;
    if (!DecodeBase64Exact(body, key.bytes.size(), bytes)) {
        // Quotes at most 80 characters of the input to keep the message short.
        why = "not a public key (expected " + std::string(kPublicKeyPrefix) +
              " and the base64 of 32 bytes): " + std::string(Trimmed(text).substr(0, 80));
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), key.bytes.begin());
    return true;
}

bool ParsePublicKeyList(const std::string& text, PublisherKeys& keys, std::string& why) {
    PublisherKeys parsed;
    std::size_t start = 0;
    // `start` may equal the size: "a;" then yields a last empty item, which is skipped. The end of
    // the text moves `start` past the size and ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        if (!Trimmed(item).empty()) {
            PublicKey key;
            if (!ParsePublicKey(item, key, why)) return false;
            parsed.push_back(key);
        }
        start = end + 1;
    }
    // Assigned only once every item was read, so a bad item leaves the caller's list as it was.
    keys = std::move(parsed);
    return true;
}

// Uses the first 8 bytes of HashContent's SHA-256. "%02x" keeps leading zeros (0x0a becomes "0a"),
// so the id always has 16 digits.
std::string KeyId(const PublicKey& key) {
    const ContentHash hash =
        HashContent({reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size()});
    std::string id;
    for (int i = 0; i < 8; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", hash[i]);
        id += digits;
    }
    return id;
}
