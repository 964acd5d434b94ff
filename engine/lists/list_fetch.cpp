#include "list_fetch.h"

#include "errors.h"
#include "http_request.h"

namespace {

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

}  // namespace

std::string FetchList(const std::string& url, const std::string& userAgent) {
    char errorBuffer[CURL_ERROR_SIZE];
    http::HeaderList headers;
    http::EasyHandle easy = http::MakeGet(url, userAgent, errorBuffer, headers);
    if (!easy) throw NetworkError("cannot start an HTTP request");
    std::string body;
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(easy.get());
    if (rc != CURLE_OK) throw NetworkError(http::ErrorText(rc, errorBuffer));
    return body;
}
