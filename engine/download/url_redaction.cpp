#include "download/url_redaction.h"

#include <cctype>

namespace {

bool SchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Where an address's authority ends: a path, query or fragment, a space or a quote.
bool EndsAuthority(char c) {
    return c == '/' || c == '?' || c == '#' || c == '"' || c == '\'' || c == '<' || c == '>' ||
           std::isspace(static_cast<unsigned char>(c));
}

}  // namespace

std::string StripUrlCredentials(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t sep = text.find("://"); sep != std::string::npos;
         sep = text.find("://", pos)) {
        const std::size_t start = sep + 3;
        std::size_t end = start;
        while (end < text.size() && !EndsAuthority(text[end])) ++end;
        const std::size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
        const bool scheme = sep > 0 && SchemeChar(text[sep - 1]);
        out.append(text, pos, start - pos);
        pos = scheme && at != std::string::npos && at >= start && at < end ? at + 1 : start;
    }
    out.append(text, pos, std::string::npos);
    return out;
}
