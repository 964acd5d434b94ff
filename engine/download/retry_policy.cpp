#include "download/retry_policy.h"

#include <algorithm>
#include <ctime>

double BackoffSeconds(int nextTry) {
    if (nextTry <= 1) return 0;
    if (nextTry >= 7) return 30;
    return static_cast<double>(1 << (nextTry - 2));
}

bool IsTransientStatus(long status) {
    return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

bool IsTransientCurlError(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3:
            return true;
        default:
            return false;
    }
}

std::optional<double> ParseRetryAfter(const std::string& value) {
    const auto begin = value.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    const std::string text = value.substr(begin, value.find_last_not_of(" \t\r\n") - begin + 1);
    if (text.find_first_not_of("0123456789") == std::string::npos) {
        if (text.size() > 9) return 1e9;
        return static_cast<double>(std::stol(text));
    }
    const time_t when = curl_getdate(text.c_str(), nullptr);
    if (when < 0) return std::nullopt;
    return std::max(0.0, std::difftime(when, std::time(nullptr)));
}
