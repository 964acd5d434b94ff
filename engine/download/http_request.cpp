/*
 * Builds the libcurl handles for GET requests, with shared timeouts, protocol limits and cache
 * headers. MakeGet first makes sure the global set-up has run, then hands back a handle that still
 * points at the caller's error buffer and header list, so both must outlive the transfer.
 * RedirectProtocols narrows where a redirect may go, and ErrorText turns a failure into words.
 */
#include "download/http_request.h"

#include <strings.h>

#include <mutex>

namespace http {

void EnsureGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

EasyHandle MakeGet(const std::string& url, const std::string& userAgent, char* errorBuffer,
                   HeaderList& headers, CachePolicy cache) {
    EnsureGlobalInit();
    EasyHandle easy(curl_easy_init());
    if (!easy) return easy;
    // Emptied so that ErrorText can tell a message curl wrote from a buffer it never touched.
    errorBuffer[0] = '\0';
    headers.reset();
    if (cache == CachePolicy::Bypass) {
        headers.reset(curl_slist_append(nullptr, "Cache-Control: no-cache"));
        headers.reset(curl_slist_append(headers.release(), "Pragma: no-cache"));
    }

    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(url));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 1L << 20);
    if (!userAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());
    return easy;
}

const char* RedirectProtocols(const std::string& url) {
    // The scheme is compared without case, so an upper-case HTTPS also keeps its redirects on
    // https.
    const bool secure = url.size() >= 8 && strncasecmp(url.c_str(), "https://", 8) == 0;
    return secure ? "https" : "http,https";
}

std::string ErrorText(CURLcode code, const char* errorBuffer) {
    if (errorBuffer && errorBuffer[0]) return errorBuffer;
    return curl_easy_strerror(code);
}

}  // namespace http
