/*
 * Makes and checks detached Ed25519 signatures. Both sides sign or verify the message that
 * SignedMessage builds from path and content hash, so they must pass the same path for a file. The
 * key id in the signature file selects which keys to try; only the cryptographic check makes a
 * signature Good.
 */
#include "signature/signature_check.h"

#include "signature/signature_file.h"
#include "signature/signature_texts.h"
#include "signature/signed_message.h"
#include "signature/sodium_init.h"

std::string SignFile(const SecretKey& key, const std::string& path, const ContentHash& hash) {
    EnsureSodium();
    const std::string message = SignedMessage(path, hash);
    SignatureFile file;
    file.keyId = KeyId(key.Public());
    crypto_sign_detached(file.signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         key.data());
    return FormatSignatureFile(file);
}

SignatureStatus VerifySignature(const PublisherKeys& keys, const std::string& path,
                                const ContentHash& hash,
                                const std::optional<std::string>& sigText) {
    EnsureSodium();
    if (!sigText) return SignatureStatus::Missing;
    SignatureFile file;
    if (!ParseSignatureFile(*sigText, file)) return SignatureStatus::Malformed;
    const std::string message = SignedMessage(path, hash);
    bool known = false;
    for (const PublicKey& key : keys) {
        // The id is not secret and proves nothing; it only saves useless checks and tells
        // UnknownKey from Mismatch. After a failed check the loop goes on, as another listed key
        // could have the same id.
        if (KeyId(key) != file.keyId) continue;
        known = true;
        if (crypto_sign_verify_detached(file.signature.data(),
                                        reinterpret_cast<const unsigned char*>(message.data()),
                                        message.size(), key.bytes.data()) == 0)
            return SignatureStatus::Good;
    }
    // With an empty key list, a well-formed signature ends here as UnknownKey.
    return known ? SignatureStatus::Mismatch : SignatureStatus::UnknownKey;
}

const char* SignatureReason(SignatureStatus status) {
    switch (status) {
        case SignatureStatus::Good:
            return "";
        case SignatureStatus::Missing:
            return signature_text::kMissing;
        case SignatureStatus::Malformed:
            return signature_text::kMalformed;
        case SignatureStatus::UnknownKey:
            return signature_text::kUnknownKey;
        case SignatureStatus::Mismatch:
            return signature_text::kMismatch;
    }
    // Reached only by a value outside the enumerators.
    return "";
}
