// A publisher's Ed25519 secret key and its file.
//
// File: two lines, "zorv-secret-key-1" and the standard base64 of libsodium's 64-byte secret
// key (the 32-byte seed followed by the public key), each ending in "\n". The file is created
// with mode 0600 and never over an existing file or through a symbolic link; a key file that
// others may read is refused.
#pragma once

#include <sodium.h>

#include <array>
#include <filesystem>

#include "signature/public_key.h"

inline constexpr const char* kSecretKeyFileTag = "zorv-secret-key-1";

class SecretKey {
public:
    // A new key pair from the system's random source.
    static SecretKey Generate();
    ~SecretKey();
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
    SecretKey(SecretKey&& other) noexcept;

    PublicKey Public() const;
    const unsigned char* data() const { return bytes_.data(); }

    // Writes the key to a new file `path` (mode 0600). Throws FileError when the file exists,
    // is a link, or cannot be written; a half-written file is removed.
    void WriteFile(const std::filesystem::path& path) const;
    // Reads a key file. Throws FileError when it cannot be read, is not a plain file, can be
    // read by others than its owner, or is not a key file.
    static SecretKey ReadFile(const std::filesystem::path& path);

private:
    SecretKey();
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> bytes_{};
};
