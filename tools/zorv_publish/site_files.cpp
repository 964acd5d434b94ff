/*
 * Opens, hashes and reads files of a site. OpenSiteFile tries to open first and walks the path
 * only after a failure, so its answer is a descriptor, a reason with its place, or "missing".
 * Hashes are remembered for the whole process in one map under a lock, keyed by file identity, so
 * that an unchanged file need not be read again.
 */
#include "site_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "publish_error.h"

namespace {

// What identifies a file's content within one run: a change of content changes its times.
using FileIdentity = std::tuple<dev_t, ino_t, off_t, long, long, long, long>;

FileIdentity IdentityOf(const struct stat& st) {
    // The change time is part of the key because a program can set the modification time back,
    // while doing so moves the change time.
    return {st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// Guards hashes. It is held for the lookup and the store but not while a file is read, so two
// threads may hash the same file side by side.
std::mutex hashesLock;
std::map<FileIdentity, ContentHash> hashes;

// Why "Launcher/<path>" could not be opened as a plain file, and where: the first link (or what
// is not a folder) on the way, or the file itself when it is no plain file. Sets nothing when
// something on the way does not exist.
void WhyNotOpened(const SiteLayout& site, const std::string& path, SiteFile& out) {
    std::string where = "Launcher";
    std::string rest = path;
    for (;;) {
        struct stat st {};
        // For "dat/patch1.7z" the turns look at Launcher, Launcher/dat and Launcher/dat/patch1.7z;
        // rest is empty only on the third.
        const bool last = rest.empty();
        if (::lstat((site.root / where).c_str(), &st) != 0) {
            // ENOENT leaves why empty, which OpenSiteFile turns into missing.
            if (errno != ENOENT) out.why = std::strerror(errno);
        } else if (S_ISLNK(st.st_mode)) {
            out.why = "a link (links are never followed)";
        } else if (last) {
            out.why = S_ISREG(st.st_mode) ? "cannot be read" : "not a plain file";
        } else if (!S_ISDIR(st.st_mode)) {
            out.why = "not a folder";
        } else {
            const std::size_t slash = rest.find('/');
            where += "/" + rest.substr(0, slash);
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
            continue;
        }
        if (!out.why.empty()) out.where = where;
        return;
    }
}

}  // namespace

SiteFile OpenSiteFile(const SiteLayout& site, const std::string& path) {
    SiteFile out;
    FolderFile file = OpenFileInFolder(site.root, "Launcher/" + path);
    if (file.state == FolderFileState::Opened) {
        out.fd = std::move(file.fd);
        return out;
    }
    WhyNotOpened(site, path, out);
    out.missing = out.why.empty();
    return out;
}

ContentHash HashOpenFile(int fd, const std::string& name) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw PublishError(name + ": " + std::strerror(errno));
    {
        std::lock_guard<std::mutex> lock(hashesLock);
        const auto known = hashes.find(IdentityOf(st));
        if (known != hashes.end()) return known->second;
    }
    ContentHasher hasher;
    std::vector<char> buffer(1 << 20);
    for (off_t at = 0;;) {
        // pread takes its own offset, so hashing starts at byte 0 and leaves the descriptor's
        // position unmoved for a later ReadOpenFile.
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw PublishError(name + ": " + std::strerror(errno));
        if (n == 0) break;
        hasher.Update(buffer.data(), static_cast<std::size_t>(n));
        at += n;
    }
    const ContentHash hash = hasher.Final();
    struct stat after {};
    // A file that changed during the reading still gets its hash returned, but it is not
    // remembered, since it may belong to neither state.
    if (::fstat(fd, &after) == 0 && IdentityOf(after) == IdentityOf(st)) {
        std::lock_guard<std::mutex> lock(hashesLock);
        hashes[IdentityOf(st)] = hash;
    }
    return hash;
}

ContentHash HashFileAt(const std::string& path) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw PublishError(path + ": " + std::strerror(errno));
    return HashOpenFile(fd.get(), path);
}

// Reads from the descriptor's current position. A read error and too much data both answer
// nothing; exactly limit bytes are still accepted.
std::optional<std::string> ReadOpenFile(int fd, std::size_t limit) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > limit) return std::nullopt;
    }
}
