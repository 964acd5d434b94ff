/*
 * Hashes an archive while it downloads, then tries the signature beside each address against that
 * one hash. Whether `hasher_` exists is the switch for the whole class: without keys it is never
 * made, and Observers and Check return at once. Check finishes the hash, so it must come after the
 * last byte was fed.
 */
#include "signature/archive_signature_check.h"

#include <optional>

#include "signature/signature_fetch.h"
#include "signature/signature_texts.h"
#include "signature/threaded_hasher.h"

// `keys` is kept by reference and must outlive this object.
ArchiveSignatureCheck::ArchiveSignatureCheck(const PublisherKeys& keys, const std::string& name,
                                             std::vector<std::string> archiveUrls,
                                             std::string userAgent)
    : keys_(keys),
      path_("dat/" + name),
      urls_(std::move(archiveUrls)),
      userAgent_(std::move(userAgent)) {
    if (!keys_.empty()) hasher_ = std::make_unique<ThreadedHasher>();
}

// Defined here because unique_ptr needs the complete ThreadedHasher to delete it.
ArchiveSignatureCheck::~ArchiveSignatureCheck() = default;

ByteObservers ArchiveSignatureCheck::Observers() const {
    if (!hasher_) return {};
    return {hasher_.get()};
}

SignatureStatus ArchiveSignatureCheck::Check() {
    if (!hasher_) return SignatureStatus::Good;
    const ContentHash hash = hasher_->Finish();
    std::optional<SignatureStatus> first;
    std::optional<NetworkError> networkError;
    for (const std::string& url : urls_) {
        try {
            const SignatureStatus status =
                VerifySignature(keys_, path_, hash, FetchSignatureFile(url + ".sig", userAgent_));
            if (status == SignatureStatus::Good) return status;
            // A bad verdict doesn't end the search: Mismatch then Good gives Good, Mismatch then
            // Missing gives Mismatch.
            if (!first) first = status;
        } catch (const NetworkError& e) {
            if (!networkError) networkError = e;
        }
    }
    if (first) return *first;
    if (networkError) throw *networkError;
    return SignatureStatus::Missing;
}

std::string ArchiveSignatureCheck::RefusalText(SignatureStatus status) const {
    return std::string(signature_text::kArchiveRefused) + ": " + path_ + " (" +
           SignatureReason(status) + ")";
}
