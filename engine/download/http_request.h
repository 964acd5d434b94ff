// What every request to the update server shares: one libcurl set-up that gives up on a dead or
// stalled server, speaks only http and https, and bypasses caches for what can change.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace http {

// Seconds to wait for a connection, and seconds without a byte after which a transfer fails.
inline constexpr long kConnectTimeoutSeconds = 15;
inline constexpr long kStallSeconds = 15;

// Makes sure libcurl's global state is set up once, before the first handle.
void EnsureGlobalInit();

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct HeaderListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// Whether a cache on the way (a proxy, a content network) may answer a request. What can change
// at its address (the lists, the site record, signatures, the archives under dat/) must come from
// the server itself; content named by its hash can never change, so any cache may serve it.
enum class CachePolicy { Bypass, Allow };

// A GET of `url` set up with the shared options; `errorBuffer` (CURL_ERROR_SIZE bytes) receives
// curl's message. `headers` keeps the request's headers alive for its lifetime: with `Bypass`,
// `Cache-Control: no-cache` and `Pragma: no-cache`.
EasyHandle MakeGet(const std::string& url, const std::string& userAgent, char* errorBuffer,
                   HeaderList& headers, CachePolicy cache = CachePolicy::Bypass);

// The protocols a redirect may lead to: an https address stays on https, an http one may move to
// either.
const char* RedirectProtocols(const std::string& url);

// curl's message for a failed transfer: the error buffer when it says something, else the
// generic text of the code.
std::string ErrorText(CURLcode code, const char* errorBuffer);

}  // namespace http
