// A piece of a file on the server (bytes `from` to `to`, both included) into memory, for a
// reader that needs, say, an archive's end header before the rest has arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "download/http_request.h"
#include "download/wakeup.h"

struct RangedPiece {
    std::string bytes;
    std::uint64_t totalSize = 0;  // the whole file's size, from Content-Range
};

// GET with "Range: bytes=from-to". Only a 206 answer that starts at `from`, whose length is
// at most `maxBytes`, counts; the piece may be shorter than asked when the file ends first.
// Throws NetworkError for a failed request, an error status, or a server that ignores ranges
// (a 200); nothing (no value) when `flags` were raised. A pause in `flags` ends the request and
// waits; once resumed, the rest of the range is asked for. `cache` says whether a cache on the
// way may answer (only for content named by its hash). `onBytes` sees each part of the body as
// it is kept (its size), for a progress line.
std::optional<RangedPiece> FetchRange(const std::string& url, std::uint64_t from, std::uint64_t to,
                                      const std::string& userAgent, std::size_t maxBytes = 64 << 20,
                                      const StopFlags& flags = {},
                                      http::CachePolicy cache = http::CachePolicy::Bypass,
                                      const std::function<void(std::size_t)>& onBytes = {});
