/*
 * Turns the launcher's lists into one checksummed file and back. Saving builds the whole content
 * in memory, ends it with the checksum line and swaps it in through a temporary file. Loading
 * reads the file under a size limit, walks its parts with one moving position, and checks first
 * the checksum and then, when keys are given, the signatures. It touches no shared state, so a
 * refused file changes nothing; only UseCachedLists writes to the globals.
 */
#include "lists/list_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "base/errors.h"
#include "base/utf8_text.h"
#include "files/crc32.h"
#include "lists/launcher_state.h"
#include "lists/quoted_fields.h"
#include "signature/content_hash.h"
#include "signature/signature_check.h"

// The file: a first line naming the format, then each list as "<byte count>\n<bytes>\n" (the
// server list as UTF-16 little-endian), then (from format 2 on) each list as received and its
// signature file in the same form, then "crc <CRC-32 of everything before>\n".
namespace {
constexpr std::string_view kMagic = "zorv-lists 2\n";
constexpr std::string_view kMagicUnsigned = "zorv-lists 1\n";  // written by older launchers
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024 * 1024;

// Splits each unit by hand, so the file is the same whatever the host's byte order: 0x1EA1 is
// stored as A1 1E.
std::string Utf16Bytes(const std::u16string& text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::u16string Utf16Text(const std::string& bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, a byte such as A1 would widen to a negative number and set the
        // high bits; the casts prevent that, and A1 1E gives 0x1EA1 again.
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return text;
}

// The count in front lets a part hold newlines and NULs of its own: "a\nb" is stored as
// "3\na\nb\n".
void AppendPart(std::string& out, const std::string& bytes) {
    out += std::to_string(bytes.size());
    out += '\n';
    out += bytes;
    out += '\n';
}

// Reads one part at `pos`; false when it is not there whole.
bool ReadPart(const std::string& in, std::size_t& pos, std::string& bytes) {
    const std::size_t eol = in.find('\n', pos);
    // An empty count is refused, and so is one of more than 20 digits, the length of the largest
    // 64-bit number.
    if (eol == std::string::npos || eol == pos || eol - pos > 20) return false;
    std::size_t size = 0;
    const auto [end, ec] = std::from_chars(in.data() + pos, in.data() + eol, size);
    // The digits must reach right up to the newline, so "12x" is refused rather than read as 12.
    if (ec != std::errc() || end != in.data() + eol) return false;
    pos = eol + 1;
    // Compares by subtraction, because pos + size could wrap round for a huge count. With 5 bytes
    // left, a count of 4 fits if the fifth is the newline, while a count of 5 leaves no room for
    // it.
    if (size > in.size() - pos || in.size() - pos - size < 1 || in[pos + size] != '\n')
        return false;
    bytes.assign(in, pos, size);
    pos += size + 1;
    return true;
}

std::string CrcLine(const std::string& content) {
    return "crc " + ChecksumText(CCrc32::Compute(content.data(), content.size())) + "\n";
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal is no error, and a short write just continues from `done`. A write of 0 bytes
        // counts as failure, or the loop might never end.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The whole file, unless it is not a regular file or is too big.
std::optional<std::string> ReadCacheFile(const std::filesystem::path& path) {
    // O_NONBLOCK keeps the open from hanging on a pipe with no writer, and O_NOFOLLOW refuses a
    // link as the last path component; other kinds of file are turned away by the fstat check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> content;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) <= kMaxFileBytes) {
        std::string bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) {
                // Set only at end of file, so a read error or an overlong file gives nothing
                // rather than a partial text.
                content = std::move(bytes);
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
            // Checked again while reading, as the file may grow after fstat.
            if (bytes.size() > kMaxFileBytes) break;
        }
    }
    ::close(fd);
    return content;
}
// A byte list as the state holds it: cut at its first NUL.
std::string ByteList(const std::string& body) {
    return body.substr(0, body.find('\0'));
}

// Every kept list is what its kept body gives, and every body's signature holds.
bool SignedAsKept(const CachedLists& lists, const PublisherKeys& keys) {
    // The signatures cover only the received bodies, but the launcher uses the decoded lists, so
    // these are derived anew and compared; otherwise an altered decoded list could sit beside a
    // valid body.
    if (lists.serverList != DecodeUtf8Text(lists.received[0].body) ||
        lists.ipList != ByteList(lists.received[1].body) ||
        lists.versionList != ByteList(lists.received[2].body))
        return false;
    for (std::size_t i = 0; i < lists.received.size(); ++i) {
        const ReceivedList& list = lists.received[i];
        if (VerifySignature(keys, kListNames[i], HashContent(list.body), list.signature) !=
            SignatureStatus::Good)
            return false;
    }
    return true;
}
}  // namespace

CachedLists ListsInState() {
    return {g_strServerList, g_strIpList, g_strVersionList, g_receivedLists};
}

void SaveListCache(const std::filesystem::path& gameDir, const CachedLists& lists) {
    std::string content(kMagic);
    AppendPart(content, Utf16Bytes(lists.serverList));
    AppendPart(content, lists.ipList);
    AppendPart(content, lists.versionList);
    for (const ReceivedList& list : lists.received) {
        AppendPart(content, list.body);
        AppendPart(content, list.signature);
    }
    content += CrcLine(content);

    const std::filesystem::path target = gameDir / kListCacheName;
    // In the same folder as the target, so that the rename stays within one file system and
    // replaces the old file in one step.
    const std::filesystem::path temp = gameDir / (std::string(kListCacheName) + ".zorv-new");
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError(temp.string() + ": " + std::strerror(errno));
    // The data is synced before the rename, so that the final name does not come to stand for
    // content that never reached the disk.
    bool done = WriteAll(fd, content) && ::fsync(fd) == 0;
    // Kept at once, because close and unlink may overwrite errno; a later close error is taken
    // only if nothing failed before it.
    int err = errno;
    if (::close(fd) != 0 && done) {
        done = false;
        err = errno;
    }
    if (done && ::rename(temp.c_str(), target.c_str()) != 0) {
        done = false;
        err = errno;
    }
    if (!done) {
        ::unlink(temp.c_str());
        throw FileError(target.string() + ": " + std::strerror(err));
    }
}

std::optional<CachedLists> LoadListCache(const std::filesystem::path& gameDir,
                                         const PublisherKeys& keys) {
    const std::optional<std::string> content = ReadCacheFile(gameDir / kListCacheName);
    if (!content) return std::nullopt;
    const bool withReceived = content->compare(0, kMagic.size(), kMagic) == 0;
    // The older format holds no signatures, so it is accepted only when there are no keys to check
    // against.
    if (!withReceived &&
        (!keys.empty() || content->compare(0, kMagicUnsigned.size(), kMagicUnsigned) != 0))
        return std::nullopt;
    // Holds for both formats, as their first lines are equally long (13 bytes).
    std::size_t pos = kMagic.size();
    std::string server;
    CachedLists lists;
    if (!ReadPart(*content, pos, server) || server.size() % 2 != 0 ||
        !ReadPart(*content, pos, lists.ipList) || !ReadPart(*content, pos, lists.versionList))
        return std::nullopt;
    for (ReceivedList& list : lists.received)
        if (withReceived &&
            (!ReadPart(*content, pos, list.body) || !ReadPart(*content, pos, list.signature)))
            return std::nullopt;
    // Everything left after the last part must be exactly the checksum line, so trailing bytes are
    // refused as well.
    if (content->compare(pos, std::string::npos, CrcLine(content->substr(0, pos))) != 0)
        return std::nullopt;
    lists.serverList = Utf16Text(server);
    if (!keys.empty() && !SignedAsKept(lists, keys)) return std::nullopt;
    return lists;
}

int UseCachedLists(const CachedLists& lists) {
    g_strServerList = lists.serverList;
    g_strIpList = lists.ipList;
    g_strVersionList = lists.versionList;
    g_receivedLists = lists.received;
    // Clears the positions of earlier lists, which could otherwise outlast a shorter new one.
    g_anServerQuotes.fill(kNoQuote);
    g_anIpQuotes.fill(kNoQuote);
    g_anVersionQuotes.fill(kNoQuote);
    const int serverQuotes = IndexQuotes(g_strServerList, g_anServerQuotes);
    IndexQuotes(g_strIpList, g_anIpQuotes);
    g_nVersionQuotes = IndexQuotes(g_strVersionList, g_anVersionQuotes);
    return serverQuotes;
}
