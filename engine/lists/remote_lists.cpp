/*
 * Downloads the update server's three lists over HTTP, has each one checked against its signature
 * and puts them into the launcher's shared state. LoadAndIndexLists runs the loaders one after
 * another and fills the quote tables only once all of them have returned, so an exception from a
 * fetch or a check leaves those tables as they were. The loaders also keep each body as it was
 * received, with its signature, in g_receivedLists.
 */
#include "lists/remote_lists.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "base/utf8_text.h"
#include "lists/list_fetch.h"
#include "lists/quoted_fields.h"
#include "signature/list_signature.h"

namespace {

void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
    // O_NOFOLLOW refuses a link standing at this name, so the bytes cannot land in the file it
    // points to.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError(path.string() + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The close below may change errno, so the write's own error is saved first.
            const int err = errno;
            ::close(fd);
            throw FileError(path.string() + ": " + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) throw FileError(path.string() + ": " + std::strerror(errno));
}

}  // namespace

std::u16string LoadServerList(const std::string& baseUrl, const std::filesystem::path& dir,
                              const std::string& userAgent, const ListFetchOptions& options,
                              const PublisherKeys& keys) {
    const std::string body = FetchList(baseUrl + kServerListPath, userAgent, options);
    const std::string signature =
        RequireListSignature(keys, baseUrl + kServerListPath, "svl.evp", body, userAgent);
    const auto local = dir / "svl.evp";
    // Only a list that passed the check above gets this far. The decoder reads from a file, hence
    // the detour over the disk.
    WriteWholeFile(local, body);
    std::u16string text = ReadUtf8TextFile(local);
    ::unlink(local.c_str());
    g_strServerList = text;
    g_receivedLists[0] = {body, signature};
    return text;
}

void LoadByteList(const std::string& url, std::string& target, const std::string& userAgent,
                  const ListFetchOptions& options, const PublisherKeys& keys) {
    std::string body = FetchList(url, userAgent, options);
    const std::string path = ListPathOfUrl(url);
    const std::string signature = RequireListSignature(keys, url, path, body, userAgent);
    // Starts at 1 because slot 0 belongs to LoadServerList. The body is kept here, before the cut
    // at a NUL, since the signature was checked against all its bytes.
    for (std::size_t i = 1; i < std::size(kListNames); ++i)
        if (path == kListNames[i]) g_receivedLists[i] = {body, signature};
    const auto nul = body.find('\0');
    if (nul != std::string::npos) body.resize(nul);
    target = std::move(body);
}

std::u16string LoadAndIndexLists(const std::string& baseUrl, const std::filesystem::path& gameDir,
                                 const std::string& userAgent, int& serverQuoteCount,
                                 const ListFetchOptions& options, const PublisherKeys& keys) {
    std::u16string serverList = LoadServerList(baseUrl, gameDir, userAgent, options, keys);
    LoadByteList(baseUrl + kIpListPath, g_strIpList, userAgent, options, keys);
    LoadByteList(baseUrl + kVersionListPath, g_strVersionList, userAgent, options, keys);
    serverQuoteCount = IndexQuotes(g_strServerList, g_anServerQuotes);
    IndexQuotes(g_strIpList, g_anIpQuotes);
    g_nVersionQuotes = IndexQuotes(g_strVersionList, g_anVersionQuotes);
    return serverList;
}
