// Signing a file and checking its signature against the publisher's keys.
#pragma once

#include <optional>
#include <string>

#include "signature/content_hash.h"
#include "signature/public_key.h"
#include "signature/secret_key.h"

enum class SignatureStatus {
    Good,        // made by one of the keys over this path and this content
    Missing,     // there is no signature file
    Malformed,   // the signature file is not one signature line
    UnknownKey,  // made by a key that is not among the accepted ones
    Mismatch,    // the key is known, but the signature is not over this path and content
};

// The signature file text for `path` (under "Launcher/") whose content hashes to `hash`.
std::string SignFile(const SecretKey& key, const std::string& path, const ContentHash& hash);

// Checks the signature file text `sigText` (nothing when there is none) of `path` whose content
// hashes to `hash`; any of `keys` may have made it.
SignatureStatus VerifySignature(const PublisherKeys& keys, const std::string& path,
                                const ContentHash& hash, const std::optional<std::string>& sigText);

// A short Vietnamese reason for a status other than Good, for the status line.
const char* SignatureReason(SignatureStatus status);
