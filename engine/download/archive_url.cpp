/*
 * Maps an archive name to its URL and a URL back to a local file name. PatchUrl escapes through
 * EscapeUrlPath; LocalArchiveName undoes that for the last path component, then lets PlainFileName
 * judge the result.
 */
#include "download/archive_url.h"

#include <cstdio>

#include "files/entry_names.h"

namespace {

// Answers -1 for a character that is no hex digit, so LocalArchiveName can keep a malformed escape
// as written.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string EscapeUrlPath(const std::string& path) {
    std::string escaped;
    escaped.reserve(path.size());
    // Unsigned, so byte 0xC3 prints as %C3; a negative char would widen to FFFFFFC3 and be cut
    // short in `hex`.
    for (unsigned char c : path) {
        const bool keep = c > 0x20 && c < 0x7F && c != '"' && c != '#' && c != '%' && c != '?' &&
                          c != '<' && c != '>' && c != '\\' && c != '^' && c != '`' && c != '{' &&
                          c != '|' && c != '}';
        if (keep) {
            escaped.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    return escaped;
}

std::string PatchUrl(const std::string& baseUrl, const std::string& name) {
    return baseUrl + "/Launcher/dat/" + EscapeUrlPath(name);
}

std::string LocalArchiveName(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme = path.find("://");
    const std::size_t pathStart = path.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (pathStart == std::string::npos) return {};
    const std::string last = path.substr(path.rfind('/') + 1);
    std::string name;
    for (std::size_t i = 0; i < last.size(); ++i) {
        if (last[i] == '%' && i + 2 < last.size() && HexValue(last[i + 1]) >= 0 &&
            HexValue(last[i + 2]) >= 0) {
            name.push_back(static_cast<char>(HexValue(last[i + 1]) * 16 + HexValue(last[i + 2])));
            i += 2;
        } else {
            name.push_back(last[i]);
        }
    }
    std::string why;
    // Checked only after decoding: "..%5Cx" shows its backslash only now.
    if (!PlainFileName(name, why)) return {};
    return name;
}
