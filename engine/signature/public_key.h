// A publisher's Ed25519 public key and its text form.
//
// Text form: "zorv1:" followed by the standard base64 (with padding) of the 32 key bytes, 50
// characters in all, e.g. "zorv1:3q2+7w...=". The prefix is optional when a key is read back;
// keys are always written with it.
#pragma once

#include <sodium.h>

#include <array>
#include <string>
#include <vector>

inline constexpr const char* kPublicKeyPrefix = "zorv1:";

struct PublicKey {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> bytes{};
    bool operator==(const PublicKey&) const = default;
};

// The keys a launcher accepts; any one of them may have signed a file, so a publisher can move
// to a new key while files signed by the old one are still served.
using PublisherKeys = std::vector<PublicKey>;

// "zorv1:<base64>".
std::string PublicKeyText(const PublicKey& key);

// Reads one key in the text form (surrounding spaces allowed). False with `why` set otherwise.
bool ParsePublicKey(const std::string& text, PublicKey& key, std::string& why);

// Reads a ';'-separated list of keys (empty items skipped, so "" gives no key). False with `why`
// naming the bad item when one is not a key.
bool ParsePublicKeyList(const std::string& text, PublisherKeys& keys, std::string& why);

// A short name of the key, written in each signature file: the first 8 bytes of the key's
// BLAKE2b-256 hash, in 16 lower-case hexadecimal digits.
std::string KeyId(const PublicKey& key);
