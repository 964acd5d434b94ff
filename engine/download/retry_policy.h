// When a failed transfer is tried again, and how long to wait first.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

struct RetryPolicy {
    int maxTries = 8;  // per address; 1 turns retries off
    // Multiplies every wait (back-off and Retry-After): tests make it small.
    double timeScale = 1.0;
    double stallSeconds = 20;  // no byte for this long: the transfer is cut and tried again
    double maxRetryAfterSeconds = 120;  // a longer Retry-After gives up on that address

    static RetryPolicy None() { return RetryPolicy{1}; }
};

// The wait before try `nextTry` (2 for the first retry): 1, 2, 4, 8, 16, then 30 seconds.
double BackoffSeconds(int nextTry);

// HTTP statuses worth another try: 408, 429 and every 5xx.
bool IsTransientStatus(long status);

// curl failures worth another try: cannot resolve or connect, time-out, a connection reset or
// cut short, nothing received.
bool IsTransientCurlError(CURLcode code);

// Seconds of a Retry-After value (a number of seconds or an HTTP date), nothing when unreadable.
std::optional<double> ParseRetryAfter(const std::string& value);
