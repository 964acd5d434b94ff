// The hash that a signature covers: SHA-256 of a file's bytes, fed piece by piece as they
// arrive, so a download is hashed while it is written and never read back. The system's SHA-256
// (OpenSSL's on Linux, which uses the processor's SHA instructions where it has them and keeps
// up with a fast download; BCrypt on Windows).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/sha256.h"

using ContentHash = std::array<unsigned char, 32>;

class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    // Forgets everything fed so far: the content starts over from its first byte.
    void Restart();
    void Update(const void* data, std::size_t size);
    // The hash of everything fed since the last Restart; the hasher then starts over.
    ContentHash Final();

private:
    Sha256 sha_;
};

// The hash of one whole buffer.
ContentHash HashContent(std::string_view bytes);
