// SHA-256 from the system's own implementation: OpenSSL on Linux, BCrypt (CNG) on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();  // throws std::bad_alloc when the system cannot give a hash object
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // Forgets everything given so far.
    void Restart();
    void Update(const void* data, std::size_t size);
    // The digest of everything given since the start or the last Final; starts afresh.
    Digest Final();

private:
    void* state_ = nullptr;
};
