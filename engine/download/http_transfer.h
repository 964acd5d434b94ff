// One GET over libcurl's multi interface: a cancel acts within a poll, a stall is noticed by its
// own clock, and the answer's head (status, length, validators, range) is read before the body.
// Every transfer keeps to the process's download speed limit (rate_limit.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "download/http_request.h"
#include "download/retry_policy.h"
#include "download/wakeup.h"

struct TransferSetup {
    std::string url;
    std::string userAgent;
    std::optional<std::uint64_t> rangeFrom;  // asks for bytes from here ...
    std::optional<std::uint64_t> rangeTo;    // ... to here (inclusive; open when unset)
    std::string ifRange;                     // an If-Range validator, with rangeFrom
    StopFlags flags;
    double stallSeconds = 20;  // no byte for this long cuts the transfer
    double totalSeconds = 0;   // the whole transfer's limit; 0 for none
    http::CachePolicy cache =
        http::CachePolicy::Bypass;  // Allow only for content named by its hash
};

struct ResponseHead {
    long status = 0;
    std::optional<std::uint64_t> contentLength;
    std::string etag;
    std::string lastModified;
    std::string retryAfter;
    std::string contentRange;
    std::string cacheControl;  // every Cache-Control header, joined by ", "
};

// "bytes first-last/total" of a Content-Range; false when it is no such range.
bool ParseContentRange(const std::string& value, std::uint64_t& first, std::uint64_t& last,
                       std::optional<std::uint64_t>& total);

enum class TransferEnd {
    Done,       // the answer arrived whole (look at its status)
    Failed,     // curl failed: `code` and `errorText` say why
    Stalled,    // no byte for the stall limit
    Cancelled,  // a flag was raised
    Refused,    // the head or body callback answered false
    Paused,     // the pause flag was raised (only when `flags.pause` is given): the transfer
                // ended, keeping what it delivered; ask for the rest once resumed
};

struct TransferResult {
    TransferEnd end = TransferEnd::Failed;
    CURLcode code = CURLE_OK;
    std::string errorText;
    ResponseHead head;
    std::uint64_t bodyBytes = 0;
    bool headSeen = false;  // the head callback ran
};

struct TransferCallbacks {
    // The head of the final answer, once, before its first body byte (or at the end when it has
    // no body). Answering false ends the transfer.
    std::function<bool(const ResponseHead&)> onHead;
    // The body's bytes in order. Answering false ends the transfer.
    std::function<bool(const char* data, std::size_t size)> onBody;
    // Called about every 50 ms while the transfer runs, and at its end.
    std::function<void()> onTick;
};

TransferResult RunTransfer(const TransferSetup& setup, const TransferCallbacks& callbacks);
