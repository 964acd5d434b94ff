/*
 * Downloads a signature file into memory with a size limit and sorts the outcome: a text, no
 * signature, or a NetworkError.
 */
#include "signature/signature_fetch.h"

#include "download/http_request.h"
#include "signature/signature_file.h"

namespace {

struct BoundedBody {
    std::string bytes;
    bool overlong = false;
};

size_t CollectBounded(char* data, size_t size, size_t count, void* user) {
    auto& body = *static_cast<BoundedBody*>(user);
    // Never wraps, because at most `room` bytes are appended. The extra byte leaves an overlong
    // body longer than the limit, so its length still shows it.
    const std::size_t room = kMaxSignatureFileSize + 1 - body.bytes.size();
    const std::size_t n = size * count;
    body.bytes.append(data, std::min(n, room));
    if (n > room) {
        body.overlong = true;
        return 0;  // ends the transfer
    }
    return n;
}

}  // namespace

std::optional<std::string> FetchSignatureFile(const std::string& url,
                                              const std::string& userAgent) {
    char errorBuffer[CURL_ERROR_SIZE];
    http::HeaderList headers;
    http::EasyHandle easy = http::MakeGet(url, userAgent, errorBuffer, headers);
    if (!easy) throw NetworkError("cannot start an HTTP request");
    BoundedBody body;
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, CollectBounded);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(easy.get());
    // A transfer stopped for its length still counts as an answer, and the status below decides: a
    // long 404 page means no signature.
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && body.overlong))
        throw NetworkError(http::ErrorText(rc, errorBuffer));
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // The server answered that there is no such file, which VerifySignature reports as Missing;
    // other error statuses say nothing about the signature and throw.
    if (status == 404 || status == 410) return std::nullopt;
    if (status >= 400)
        throw NetworkError(url + ": the requested URL returned error: " + std::to_string(status));
    return std::move(body.bytes);
}
