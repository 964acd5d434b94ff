// The signature check of one archive: its bytes are hashed while it downloads, and its signature
// ("dat/<name>.sig") is checked before anything of it is extracted. Without publisher keys it
// does nothing at all: no observer, no thread, no request.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "download/byte_observer.h"
#include "signature/public_key.h"
#include "signature/signature_check.h"

class ThreadedHasher;

class ArchiveSignatureCheck {
public:
    // `name` is the archive's name under "Launcher/dat/"; `archiveUrls` its addresses, in the
    // order they are tried: its signature is "<address>.sig".
    ArchiveSignatureCheck(const PublisherKeys& keys, const std::string& name,
                          std::vector<std::string> archiveUrls, std::string userAgent);
    ~ArchiveSignatureCheck();

    // What the download must feed: nothing without keys.
    ByteObservers Observers() const;

    // Once the whole archive was fed: Good without keys, else the verdict of the first address
    // whose signature holds, or of the first that answered. Throws NetworkError when no address
    // answered at all.
    SignatureStatus Check();

    // The status line for a verdict other than Good.
    std::string RefusalText(SignatureStatus status) const;

private:
    const PublisherKeys& keys_;
    std::string path_;  // "dat/<name>"
    std::vector<std::string> urls_;
    std::string userAgent_;
    std::unique_ptr<ThreadedHasher> hasher_;
};
