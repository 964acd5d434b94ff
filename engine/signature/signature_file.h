// The detached signature file beside each signed file ("svl.evp.sig", "dat/p1.7z.sig").
//
// One line of text, 117 bytes: the format tag, the signing key's id and the base64 of the
// 64-byte Ed25519 signature, separated by single spaces and ended by "\n" ("\r\n" is taken too):
//   zorv-sig-1 0123456789abcdef <88 base64 characters>
// It comes from the network, so it is read strictly: nothing more, nothing less.
#pragma once

#include <sodium.h>

#include <array>
#include <cstddef>
#include <string>

// No signature file is longer; a bigger answer is refused before it is read to its end.
inline constexpr std::size_t kMaxSignatureFileSize = 256;

struct SignatureFile {
    std::string keyId;  // 16 lower-case hexadecimal digits
    std::array<unsigned char, crypto_sign_BYTES> signature{};
};

std::string FormatSignatureFile(const SignatureFile& file);

// False when `text` is not exactly one signature line.
bool ParseSignatureFile(const std::string& text, SignatureFile& file);
