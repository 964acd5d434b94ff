/*
 * Keeps two small text files in the game folder: the manifest of what is installed, and a serial
 * with a count of versions. Reads treat a missing, oversized or malformed file as nothing kept,
 * while failed writes throw FileError. Both writers go through WriteWhole, which fills a temporary
 * file beside the target and renames it, so a reader finds the old text or the new one. KeepSerial
 * reads the kept serial before it writes, so that the number only rises.
 */
#include "delivery/local_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/errors.h"
#include "files/file_in_folder.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> ReadSmall(const fs::path& gameDir, const char* name,
                                     std::size_t maxBytes) {
    FolderFile file = OpenFileInFolder(gameDir, name);
    if (file.state != FolderFileState::Opened) return std::nullopt;
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(file.fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > maxBytes) return std::nullopt;
    }
    return text;
}

// `durable`: flushed to the disk before it is renamed into place.
void WriteWhole(const fs::path& gameDir, const char* name, const std::string& text, bool durable) {
    const fs::path target = gameDir / name;
    const fs::path temp = gameDir / (std::string(name) + ".new");
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError(std::string(name) + ": " + std::strerror(errno));
    std::size_t done = 0;
    int err = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so a full disk is reported in its place.
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!err && durable && ::fsync(fd) != 0) err = errno;
    // Closed whatever happened before, but an earlier error is the one reported.
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        // `err` was saved beforehand because the unlink may change errno.
        throw FileError(std::string(name) + ": " + std::strerror(err));
    }
}

}  // namespace

// A manifest that does not parse counts as none, and the parser's reason is dropped.
std::optional<Manifest> ReadInstalledManifest(const fs::path& gameDir) {
    const auto text = ReadSmall(gameDir, kInstalledManifestName, kMaxManifestBytes);
    if (!text) return std::nullopt;
    Manifest manifest;
    std::string why;
    if (!ParseManifest(*text, manifest, why)) return std::nullopt;
    return manifest;
}

void WriteInstalledManifest(const fs::path& gameDir, const std::string& text) {
    // Not flushed: the files it lists were not either, and a flush now would wait for all their
    // bytes to reach the disk. A record lost in a crash makes the next run take the site's manifest
    // of the installed version in its place.
    WriteWhole(gameDir, kInstalledManifestName, text, false);
}

// The manifest only has to exist as a regular file: one that no longer parses still counts.
bool HasTakenDeliveryData(const fs::path& gameDir) {
    std::error_code ec;
    return fs::is_regular_file(gameDir / kInstalledManifestName, ec) || ReadKeptSerial(gameDir) > 0;
}

namespace {

struct KeptRecord {
    std::uint64_t serial = 0;
    int versions = 0;
};

// "<serial>\n", or "<serial> <versions>\n" where versions is the count of the version list the
// serial's record names.
KeptRecord ReadKept(const fs::path& gameDir) {
    // 64 bytes are ample: 20 digits for the largest serial, a space, 10 digits for the count and a
    // line end make 32.
    const auto text = ReadSmall(gameDir, kSiteSerialName, 64);
    if (!text) return {};
    const char* end = text->data() + text->size();
    while (end > text->data() && (end[-1] == '\n' || end[-1] == '\r')) --end;
    KeptRecord kept;
    // "12 7" gives serial 12 and 7 versions, and "12" alone leaves the count at 0. Text such as
    // "12x" or "12 -1", or a number too large for its type, discards the serial as well.
    auto [at, ec] = std::from_chars(text->data(), end, kept.serial);
    if (ec != std::errc()) return {};
    if (at != end) {
        if (*at != ' ') return {};
        const auto [versionsEnd, versionsEc] = std::from_chars(at + 1, end, kept.versions);
        if (versionsEc != std::errc() || versionsEnd != end || kept.versions < 0) return {};
    }
    return kept;
}

}  // namespace

std::uint64_t ReadKeptSerial(const fs::path& gameDir) {
    return ReadKept(gameDir).serial;
}

int ReadKeptVersionCount(const fs::path& gameDir) {
    return ReadKept(gameDir).versions;
}

void KeepSerial(const fs::path& gameDir, std::uint64_t serial, int versions) {
    // An equal serial returns here too, so its version count is not rewritten, and a serial of 0
    // is never stored.
    if (serial <= ReadKeptSerial(gameDir)) return;
    // A negative count is raised to 0, since ReadKept would reject the whole line for it. Flushed,
    // so that a crash after the rename does not lose the serial.
    WriteWhole(gameDir, kSiteSerialName,
               std::to_string(serial) + " " + std::to_string(std::max(0, versions)) + "\n", true);
}
