// One list from the update server over HTTP.
#pragma once

#include <cstddef>
#include <string>

struct ListFetchOptions {
    int maxTries = 3;                // a list failure blocks everything: a few more tries
    double timeScale = 1.0;          // multiplies the waits between tries (tests make it small)
    std::size_t maxBytes = 1 << 20;  // a longer list is refused
    double maxSeconds = 30;          // one list, its tries and waits included, takes at most this
};

// GET of `url` that bypasses every cache; the body whatever the HTTP status. A dropped or
// refused connection, a time-out or an answer 408, 429 or 5xx is tried again (after 1, then 2
// seconds); the last answer's body is the list. Throws NetworkError with curl's message when
// the URL cannot be opened or read, and with a message of its own for a list that is too long
// or too slow.
std::string FetchList(const std::string& url, const std::string& userAgent,
                      const ListFetchOptions& options = {});
