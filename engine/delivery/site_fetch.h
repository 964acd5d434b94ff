// Fetching delivery files from the update server and its mirrors: small files whole (the site
// record, manifests, each with its signature when keys are given) and pieces of objects by
// byte range, each tried again on a failure as a download is.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "download/http_request.h"
#include "download/retry_policy.h"
#include "download/wakeup.h"
#include "signature/public_key.h"

struct SiteAccess {
    std::vector<std::string> bases;  // the update server, then its mirrors
    std::string userAgent;
    RetryPolicy retry;
    StopFlags flags;
    PublisherKeys keys;  // none: nothing is checked
};

// What the player is told when the signature of a delivery file does not hold.
inline constexpr const char* kDeliveryRefused = "Dữ liệu cập nhật không có chữ ký hợp lệ";

// The bytes of "Launcher/<path>" from the first server that has it; nothing when every server
// answers that it has no such file. With keys, the file is taken only with a signature that
// holds ("<path>.sig" from the same server, always fresh); otherwise SignatureError. Throws
// NetworkError when no server answered, or for a file larger than `maxBytes`. `cache` Allow only
// for a file whose hash the caller checks (a cache's copy can be no other file).
std::optional<std::string> FetchSiteFile(const SiteAccess& site, const std::string& path,
                                         std::size_t maxBytes,
                                         http::CachePolicy cache = http::CachePolicy::Bypass);

// Bytes `from` to `to` (inclusive) of "Launcher/<path>", content named by its hash (an object),
// which any cache on the way may answer. Throws NetworkError once every server has failed;
// answers nothing when a flag was raised. `onBytes` sees the body's parts as they come (from
// every server tried).
std::optional<std::string> FetchSiteRange(const SiteAccess& site, const std::string& path,
                                          std::uint64_t from, std::uint64_t to,
                                          const std::function<void(std::size_t)>& onBytes = {});
