// A list from the update server is used only when the publisher signed it, once the launcher
// was given the publisher's keys.
#pragma once

#include <string>

#include "signature/public_key.h"

// Nothing when `keys` is empty. Otherwise fetches "<listUrl>.sig" and checks it against the list
// `body` as received, signed under `path` ("svl.evp", "ipl.evp", "vsl.evp"), and answers the
// signature file's text (kept with the lists, so that they can be checked again offline).
// Throws SignatureError with the status line's text when the signature is missing or does not
// hold, NetworkError when it cannot be fetched.
std::string RequireListSignature(const PublisherKeys& keys, const std::string& listUrl,
                                 const std::string& path, const std::string& body,
                                 const std::string& userAgent);

// The list's path under "Launcher/": the last component of its URL.
std::string ListPathOfUrl(const std::string& listUrl);
