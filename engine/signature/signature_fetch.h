// Fetching a detached signature file from the update server.
#pragma once

#include <optional>
#include <string>

#include "base/errors.h"

// A signature that is missing or does not hold for a list or an archive. A NetworkError, so that
// whatever tries the next update server after a failed one does so for a lying server too.
class SignatureError : public NetworkError {
public:
    using NetworkError::NetworkError;
};

// GET of `url` (a ".sig" beside a list or an archive). Answers nothing when the server has no
// such file (404 or 410), else the body; a body longer than a signature file is cut just past
// that length (so it reads as malformed) and not read further. Throws NetworkError when the URL
// cannot be opened or read, or for any other HTTP error status.
std::optional<std::string> FetchSignatureFile(const std::string& url, const std::string& userAgent);
