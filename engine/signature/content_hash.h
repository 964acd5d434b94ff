// The hash that a signature covers: BLAKE2b-256 of a file's bytes, fed piece by piece as they
// arrive, so a download is hashed while it is written and never read back.
#pragma once

#include <sodium.h>

#include <array>
#include <cstddef>
#include <string_view>

using ContentHash = std::array<unsigned char, 32>;

class ContentHasher {
public:
    ContentHasher();
    // Forgets everything fed so far: the content starts over from its first byte.
    void Restart();
    void Update(const void* data, std::size_t size);
    // The hash of everything fed since the last Restart; the hasher then starts over.
    ContentHash Final();

private:
    crypto_generichash_state state_;
};

// The hash of one whole buffer.
ContentHash HashContent(std::string_view bytes);
