/*
 * Downloads the update server's three lists and keeps them in globals from which quoted fields can
 * be cut. LoadAndIndexLists runs the sequence: fetch and store each text, then scan the texts for
 * double quotes and record their positions in tables. A field is later taken out by its entry in
 * the table, so text and table must come from the same load. PreselectServers relies on that, and
 * on ComputeItemChecksum having run before it.
 */
#include "remote_lists.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "../engine/crc32.h"
#include "../engine/errors.h"
#include "../engine/http_request.h"

namespace {

// curl hands over the body in pieces, possibly many per transfer. Returning anything but the full
// piece size would make it abort with a write error.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

template <typename Text>
int IndexQuotesIn(const Text& text, std::span<std::int32_t> table) {
    // Entries after the last stored one keep what they held before; QuotedFieldOf recognises an
    // absent quote there only by kNoQuote or a position past the text.
    int stored = 0;
    for (std::size_t pos = 0; pos < text.size() && stored < static_cast<int>(table.size()); ++pos) {
        if (text[pos] == u'"') table[stored++] = static_cast<std::int32_t>(pos);
    }
    return stored;
}

template <typename Text>
bool QuotedFieldOf(const Text& text, std::span<const std::int32_t> table, int i, Text& field) {
    field.clear();
    if (i < 0 || i >= static_cast<int>(table.size())) return false;
    const std::int64_t a = table[i];
    const std::int64_t length = static_cast<std::int64_t>(text.size());
    if (a == kNoQuote || a < 0 || a + 1 > length) return false;
    // The last table entry has no successor, so kNoQuote stands in as a far position and the
    // minimum below stops at the end of the text. For the text a"bc" with positions 1 and 4, entry
    // 0 gives min(4 - 1 - 1, 5 - 2) = 2 characters, "bc"; entry 1 is a quote with nothing after
    // it, which answers true with an empty field.
    const std::int64_t b = i + 1 < static_cast<int>(table.size()) ? table[i + 1] : kNoQuote;
    const std::int64_t count = std::min(b - a - 1, length - (a + 1));
    if (count > 0)
        field = text.substr(static_cast<std::size_t>(a + 1), static_cast<std::size_t>(count));
    return true;
}

void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
    // O_NOFOLLOW makes the open fail when the name is a symbolic link, so no file elsewhere is
    // truncated through it.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError(path.string() + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first, because close may overwrite errno.
            const int err = errno;
            ::close(fd);
            throw FileError(path.string() + ": " + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on close, so its result counts as well.
    if (::close(fd) != 0) throw FileError(path.string() + ": " + std::strerror(errno));
}

}  // namespace

std::string FetchList(const std::string& url, const std::string& userAgent) {
    // The buffer and the headers are declared before the handle built with them, so they are
    // destroyed after it.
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

std::u16string DecodeUtf8Text(const std::string& bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    // Next byte as the text-mode stream delivers it: CR LF reads as LF, 0x1A ends the text.
    auto next = [&](unsigned char& c) -> bool {
        // A CR without a following LF passes through unchanged. Continuation bytes are read
        // through here too, so a 0x1A in the middle of a character also ends the text.
        if (i >= n || p[i] == 0x1A) return false;
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
        c = p[i++];
        return true;
    };
    unsigned char lead;
    while (next(lead)) {
        char32_t value;
        int more;
        if (lead < 0x80) {
            value = lead;
            more = 0;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            value = lead & 0x1F;
            more = 1;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            value = lead & 0x0F;
            more = 2;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            value = lead & 0x07;
            more = 3;
        } else {
            return out;  // a stray continuation byte or an impossible lead byte
        }
        for (int k = 0; k < more; ++k) {
            unsigned char c;
            // A broken or cut-off sequence drops the unfinished character but keeps what was
            // decoded before it.
            if (!next(c) || (c & 0xC0) != 0x80) return out;
            // Each continuation byte adds six bits: E1 BB 87 goes 0x1, 0x7B, 0x1EC7.
            value = (value << 6) | (c & 0x3F);
        }
        if (value > 0x10FFFF) return out;
        if (value >= 0x10000) {
            // Beyond 16 bits the value is split into a surrogate pair: U+1F600 leaves 0xF600,
            // whose upper ten bits give D83D and lower ten DE00.
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(value));
        }
    }
    return out;
}

std::u16string ReadUtf8TextFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeUtf8Text(bytes);
}

std::u16string LoadServerList(const std::string& baseUrl, const std::filesystem::path& dir,
                              const std::string& userAgent) {
    const std::string body = FetchList(baseUrl + kServerListPath, userAgent);
    const auto local = dir / "svl.evp";
    WriteWholeFile(local, body);
    std::u16string text = ReadUtf8TextFile(local);
    std::error_code ignored;
    std::filesystem::remove(local, ignored);
    // Assigned only after the fetch and the write have succeeded, so an exception from either
    // leaves the previous list in place.
    g_strServerList = text;
    return text;
}

void LoadByteList(const std::string& url, std::string& target, const std::string& userAgent) {
    // Works on a local body, so a failed fetch leaves `target` as it was.
    std::string body = FetchList(url, userAgent);
    const auto nul = body.find('\0');
    if (nul != std::string::npos) body.resize(nul);
    target = std::move(body);
}

int IndexQuotes(const std::u16string& text, std::span<std::int32_t> table) {
    return IndexQuotesIn(text, table);
}

int IndexQuotes(const std::string& text, std::span<std::int32_t> table) {
    return IndexQuotesIn(text, table);
}

bool GetQuotedField(const std::u16string& text, std::span<const std::int32_t> table, int i,
                    std::u16string& field) {
    return QuotedFieldOf(text, table, i, field);
}

bool GetQuotedField(const std::string& text, std::span<const std::int32_t> table, int i,
                    std::string& field) {
    return QuotedFieldOf(text, table, i, field);
}

void ComputeItemChecksum(const std::filesystem::path& gameDir) {
    CCrc32 crc32;
    std::uint32_t crc = 0;
    // On failure the global is not touched, so it keeps whatever it held.
    if (crc32.FileChecksum(gameDir / kItemTablePath, crc)) {
        g_strItemChecksum = WidenBytes(ChecksumText(crc));
    }
}

std::vector<int> PreselectServers(int quoteCount) {
    std::vector<int> matches;
    // A record has eight quotes, that is four quoted fields. Only whole records count: 20 quotes
    // give 2. The second bound keeps the entries inside the table.
    const int records = std::min(quoteCount / 8, kServerQuoteSlots / 8);
    for (int n = 1; n <= records; ++n) {
        std::u16string field;
        // Entry 8 * (n - 1) + 2 opens the record's second field; for record 3 that is entry 18.
        GetQuotedField(g_strServerList, g_anServerQuotes, 8 * (n - 1) + 2, field);
        // Upper-cases the global itself, so it stays that way after the call; later rounds change
        // nothing. The field is compared as it came, so a checksum listed in lower-case letters
        // does not match.
        for (char16_t& c : g_strItemChecksum) {
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        }
        if (field == g_strItemChecksum) {
            matches.push_back(n);
            g_nServer = n;
        }
    }
    return matches;
}

std::u16string LoadAndIndexLists(const std::string& baseUrl, const std::filesystem::path& gameDir,
                                 const std::string& userAgent, int& serverQuoteCount) {
    // The loaders may throw, so indexing waits until all three texts are in; on an exception
    // serverQuoteCount is not written either.
    std::u16string serverList = LoadServerList(baseUrl, gameDir, userAgent);
    LoadByteList(baseUrl + kIpListPath, g_strIpList, userAgent);
    LoadByteList(baseUrl + kVersionListPath, g_strVersionList, userAgent);
    serverQuoteCount = IndexQuotes(g_strServerList, g_anServerQuotes);
    IndexQuotes(g_strIpList, g_anIpQuotes);
    g_nVersionQuotes = IndexQuotes(g_strVersionList, g_anVersionQuotes);
    return serverList;
}

std::u16string WidenBytes(const std::string& bytes) {
    std::u16string out(bytes.size(), u'\0');
    // The step through unsigned char prevents sign extension: where char is signed, byte 0xE9
    // would otherwise become 0xFFE9 instead of 0x00E9.
    std::transform(bytes.begin(), bytes.end(), out.begin(),
                   [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    return out;
}

// Reverses WidenBytes exactly, but loses the upper half of larger units: 0x1EC7 becomes 0xC7.
std::string NarrowLow8(const std::u16string& text) {
    std::string out(text.size(), '\0');
    std::transform(text.begin(), text.end(), out.begin(),
                   [](char16_t c) { return static_cast<char>(c & 0xFF); });
    return out;
}

std::string ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            // Half a pair on its own has no valid UTF-8 form, so the replacement character takes
            // its place.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+1EC7 becomes E1 BB 87.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}
