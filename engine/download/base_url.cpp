/*
 * Trims base addresses and splits lists of them, passing each piece through the same trimming, so
 * single and listed addresses come out alike.
 */
#include "download/base_url.h"

std::string NormaliseBaseUrl(const std::string& url) {
    const auto begin = url.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    std::string out = url.substr(begin, url.find_last_not_of(" \t\r\n") - begin + 1);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::vector<std::string> SplitBaseUrls(const std::string& list) {
    std::vector<std::string> bases;
    std::size_t start = 0;
    // A last ';' leaves start equal to the size, where substr still answers an empty piece;
    // without one, end + 1 passes the size and ends the loop.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        std::string base = NormaliseBaseUrl(list.substr(start, end - start));
        if (!base.empty()) bases.push_back(std::move(base));
        start = end + 1;
    }
    return bases;
}
