/*
 * Fetches the signature beside a list's URL and lets the list's text through only when
 * VerifySignature answers Good.
 */
#include "signature/list_signature.h"

#include "signature/content_hash.h"
#include "signature/signature_check.h"
#include "signature/signature_fetch.h"
#include "signature/signature_texts.h"

std::string RequireListSignature(const PublisherKeys& keys, const std::string& listUrl,
                                 const std::string& path, const std::string& body,
                                 const std::string& userAgent) {
    if (keys.empty()) return {};
    const auto sigText = FetchSignatureFile(listUrl + ".sig", userAgent);
    const SignatureStatus status = VerifySignature(keys, path, HashContent(body), sigText);
    // Good implies that there is a text, since an absent one gives Missing.
    if (status == SignatureStatus::Good) return *sigText;
    throw SignatureError(std::string(signature_text::kListRefused) + ": " + path + " (" +
                         SignatureReason(status) + ")");
}

std::string ListPathOfUrl(const std::string& listUrl) {
    // Without a slash, npos + 1 wraps to 0 and the whole text is the path; "Launcher/svl.evp"
    // gives "svl.evp".
    return listUrl.substr(listUrl.rfind('/') + 1);
}
