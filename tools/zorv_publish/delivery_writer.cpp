/*
 * Turns a new version's file tree into compressed objects named by content, deltas from older
 * files, and the manifest text that names them. WriteDeliveryData walks the sorted tree, hashes
 * each file, takes its pieces from the previous manifest, from an object already there or from
 * fresh compression, then looks for deltas. New files and folders are noted in `created`, which
 * the MadeHere guard removes when something throws. The manifest text is returned unwritten, so
 * the new files stay unnamed until the caller puts it in place.
 */
#include "delivery_writer.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

#include "atomic_write.h"
#include "delivery/manifest.h"
#include "delivery/mapped_file.h"
#include "delivery/site_paths.h"
#include "delivery/zstd_frames.h"
#include "publish_error.h"
#include "signature/content_hash.h"

namespace fs = std::filesystem;

namespace {

// Files up to this size get a delta in one frame, the whole old file its reference. Larger ones
// get a delta in segments: each stretch of the new file against the same stretch of the old one
// widened on either side, so that no frame's window passes 2 GiB.
constexpr std::uint64_t kMaxDeltaFile = 1ull << 30;
// With these sizes a 512 MiB segment is matched against at most 256 + 512 + 256 MiB, that is 1
// GiB, of the old file: 1.5 GiB together. A change to either number must keep that sum within 2
// GiB.
constexpr std::uint64_t kDeltaSegment = 512ull << 20;
constexpr std::uint64_t kDeltaMargin = 256ull << 20;
// Files up to this size also get a delta from the version before OLD, decoded from the site.
constexpr std::uint64_t kMaxSecondDeltaFile = 64ull << 20;

// Holds one file open and mapped for reading. Views from bytes() belong to the mapping, so the
// object has to outlive them; WriteDeliveryData keeps `file` in scope until the entry's last delta
// is encoded.
class OpenFile {
public:
    explicit OpenFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) throw PublishError(path.string() + ": " + std::strerror(errno));
        map_.emplace(fd_, path.string());
    }
    ~OpenFile() {
        map_.reset();
        ::close(fd_);
    }
    std::string_view bytes() const { return map_->bytes(); }

private:
    int fd_;
    std::optional<MappedFile> map_;
};

// A file that cannot be opened reads as an empty string, just like an empty file. Callers rely on
// this: a site without a player-files list has no globs, and a first version has no previous
// manifest.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a content-named file once: an existing one already holds these bytes. What it makes
// (the folders on the way, the file) is added to `created`.
bool WriteOnce(const fs::path& path, const std::string& bytes, std::vector<fs::path>& created) {
    std::error_code ec;
    if (fs::exists(path, ec)) return false;
    // Missing folders must be found before create_directories makes them. The walk goes inside out
    // and the insert turns it round: with only a/ present, a/b/c/f collects a/b/c and a/b, then
    // records a/b, a/b/c and the file. Folders are recorded before the write, so a write that
    // throws still gets them removed.
    std::vector<fs::path> folders;
    for (fs::path dir = path.parent_path(); !dir.empty() && !fs::exists(dir, ec);
         dir = dir.parent_path())
        folders.push_back(dir);
    fs::create_directories(path.parent_path(), ec);
    created.insert(created.end(), folders.rbegin(), folders.rend());
    WriteFileReplacing(path, bytes);
    created.push_back(path);
    return true;
}

// What a run made, removed again unless the run ends well.
struct MadeHere {
    // Refers to the list inside `result`, so the guard is declared after it: locals are destroyed
    // in reverse order, and the list must still exist when the guard runs.
    std::vector<fs::path>& created;
    bool keep = false;
    ~MadeHere() {
        if (!keep) RemoveCreated(created);
    }
};

// Pieces of `bytes`, each compressed into its own frame, on every core.
std::vector<std::string> CompressPieces(std::string_view bytes, std::uint32_t pieceSize) {
    // Rounds up, so the last piece may be short: 10 bytes in pieces of 4 give (10 + 3) / 4 = 3
    // pieces, of 4, 4 and 2 bytes.
    const std::size_t count = (bytes.size() + pieceSize - 1) / pieceSize;
    std::vector<std::string> frames(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // fetch_add hands each index to one thread, which alone writes that slot of a vector
        // already at full size. No lock is needed, and the frames stay in file order whichever is
        // finished first.
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            const std::size_t from = i * pieceSize;
            frames[i] = CompressFrame(bytes.data() + from,
                                      std::min<std::size_t>(pieceSize, bytes.size() - from));
        }
    };
    std::vector<std::thread> pool;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 1; t < threads && t < count; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return frames;
}

// The frame sizes of an object already on the site.
std::vector<std::uint64_t> FrameSizes(const std::string& object) {
    // Each frame's length leads to the start of the next. Frame i belongs to piece i, which is how
    // WriteDeliveryData pairs these sizes with the piece hashes.
    std::vector<std::uint64_t> sizes;
    std::size_t at = 0;
    while (at < object.size()) {
        const std::size_t n = FindFrameSize(std::string_view(object).substr(at));
        sizes.push_back(n);
        at += n;
    }
    return sizes;
}

// The bytes of a file of an earlier version from its object on the site; empty when it is not
// there, is larger than `maxBytes` or does not hold.
std::string DecodeSiteObject(const fs::path& launcher, const ContentHash& hash,
                             std::uint64_t maxBytes) {
    const fs::path path = launcher / ObjectPath(hash);
    std::error_code ec;
    // Compression can make data slightly larger, so the object may pass the limit by a sixteenth:
    // 68 MiB for a limit of 64. If the size cannot be read, file_size answers the largest value
    // and the object is turned down.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > maxBytes + (maxBytes >> 4))
        return {};
    const std::string object = ReadWhole(path);
    std::string bytes;
    try {
        FrameStreamDecoder decoder([&](const char* d, std::size_t n) {
            if (bytes.size() + n > maxBytes) throw std::length_error("too large");
            bytes.append(d, n);
        });
        decoder.Feed(object.data(), object.size());
    } catch (const std::exception&) {
        return {};
    }
    return HashContent(bytes) == hash ? bytes : std::string();
}

bool IsPlayerFile(const std::string& path, const std::vector<std::string>& globs) {
    return std::any_of(globs.begin(), globs.end(), [&](const std::string& glob) {
        return ::fnmatch(glob.c_str(), path.c_str(), 0) == 0;
    });
}

}  // namespace

std::vector<std::string> SitePlayerGlobs(const SiteLayout& site,
                                         const std::vector<std::string>& added) {
    const fs::path file = site.Launcher() / kDeliveryFolder / "player-files";
    std::vector<std::string> globs;
    std::string text = ReadWhole(file);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) globs.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // All of `added` is checked before the first glob is taken, so a bad one leaves the list file
    // as it was. A glob with a line feed in it would be read back as two.
    for (const std::string& glob : added)
        if (glob.empty() || glob.find_first_of("\r\n") != std::string::npos)
            throw PublishError("--player-file: a glob is one line of text, not empty");
    bool changed = false;
    for (const std::string& glob : added)
        if (std::find(globs.begin(), globs.end(), glob) == globs.end()) {
            globs.push_back(glob);
            changed = true;
        }
    if (changed) {
        std::string out;
        for (const std::string& glob : globs) out += glob + "\n";
        fs::create_directories(file.parent_path());
        WriteFileReplacing(file, out);
    }
    return globs;
}

// fs::remove takes a file or an empty folder, so a folder in which something else has appeared
// stays. Errors are ignored because destructors call this.
void RemoveCreated(const std::vector<fs::path>& created) {
    std::error_code ec;
    for (auto it = created.rbegin(); it != created.rend(); ++it) fs::remove(*it, ec);
}

DeliveryWritten WriteDeliveryData(const SiteLayout& site, int version, const fs::path& oldDir,
                                  const fs::path& newDir,
                                  const std::vector<std::string>& playerGlobs) {
    DeliveryWritten result;
    MadeHere made{result.created};
    const fs::path launcher = site.Launcher();
    // The previous manifest: pieces of files that did not change are taken from it.
    Manifest previous;
    {
        std::string why;
        const std::string text = ReadWhole(launcher / ManifestPath(version - 1));
        // A failed parse may have filled part of `previous`. Resetting it makes an unreadable
        // manifest count as none, and the pieces are then worked out afresh.
        if (text.empty() || !ParseManifest(text, previous, why)) previous = Manifest{};
    }
    // This map and the one by path point into previous.entries, which must not change from here
    // on.
    std::map<ContentHash, const ManifestEntry*> known;
    if (previous.pieceSize == kDefaultPieceSize)
        for (const ManifestEntry& e : previous.entries)
            if (!e.folder) known.emplace(e.hash, &e);

    std::map<std::string, const ManifestEntry*> previousByPath;
    for (const ManifestEntry& e : previous.entries)
        if (!e.folder) previousByPath.emplace(e.path, &e);

    Manifest manifest;
    manifest.version = version;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(newDir))
        paths.push_back(entry.path());
    // Directory iteration has no fixed order. Sorting gives the same tree the same manifest order
    // and puts each folder before its contents.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            throw PublishError(path.string() + ": " + std::strerror(errno));
        ManifestEntry e;
        e.path = path.lexically_relative(newDir).generic_string();
        e.mode = st.st_mode & 07777;
        if (S_ISDIR(st.st_mode)) {
            e.folder = true;
            manifest.entries.push_back(std::move(e));
            continue;
        }
        if (!S_ISREG(st.st_mode)) throw PublishError(path.string() + ": not a plain file");
        e.playerFile = IsPlayerFile(e.path, playerGlobs);
        const OpenFile file(path);
        const std::string_view bytes = file.bytes();
        e.size = bytes.size();
        e.hash = HashContent(bytes);
        if (e.size > 0) {
            const fs::path object = launcher / ObjectPath(e.hash);
            const auto same = known.find(e.hash);
            std::error_code ec;
            // Three cases, the cheapest first. The previous manifest knows the content: its pieces
            // are copied. The object exists but that manifest lacks it, as when version 5 brings
            // back a file of version 3 that 4 had changed: the frame sizes are read from the
            // object. Otherwise the content is new and is compressed.
            if (same != known.end() && same->second->size == e.size && fs::exists(object, ec)) {
                e.pieces = same->second->pieces;
            } else if (fs::exists(object, ec)) {
                const std::vector<std::uint64_t> sizes = FrameSizes(ReadWhole(object));
                for (std::size_t i = 0; i < sizes.size(); ++i) {
                    const std::size_t from = i * manifest.pieceSize;
                    e.pieces.push_back(
                        {HashContent(bytes.substr(from, manifest.pieceSize)), sizes[i]});
                }
            } else {
                const std::vector<std::string> frames = CompressPieces(bytes, manifest.pieceSize);
                std::string joined;
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    // Each pair holds the hash of the unpacked piece and the length of its packed
                    // frame. Lengths of 30, 20 and 25 put the frames at offsets 0, 30 and 50 of
                    // the object.
                    e.pieces.push_back(
                        {HashContent(bytes.substr(i * manifest.pieceSize, manifest.pieceSize)),
                         frames[i].size()});
                    joined += frames[i];
                }
                if (WriteOnce(object, joined, result.created)) {
                    ++result.objects;
                    result.objectBytes += joined.size();
                }
            }
        }
        // A delta from the old version of the file, when it changed and the delta is smaller.
        const fs::path old = oldDir / e.path;
        struct stat ost {};
        if (!e.playerFile && e.size > 0 && ::lstat(old.c_str(), &ost) == 0 &&
            S_ISREG(ost.st_mode) && ost.st_size > 0) {
            const OpenFile oldFile(old);
            const ContentHash from = HashContent(oldFile.bytes());
            if (from != e.hash) {
                const fs::path deltaPath = launcher / DeltaPath(from, e.hash);
                std::error_code ec;
                std::uint64_t size = 0;
                // The name is built from both hashes, so a delta found here was made for the same
                // pair, for instance for another path with the same change.
                if (fs::exists(deltaPath, ec)) {
                    size = fs::file_size(deltaPath, ec);
                } else {
                    const bool whole =
                        e.size <= kMaxDeltaFile && oldFile.bytes().size() <= kMaxDeltaFile;
                    const std::string delta =
                        whole ? EncodeDelta(oldFile.bytes(), bytes)
                              : EncodeSegmentedDelta(oldFile.bytes(), bytes, kDeltaSegment,
                                                     kDeltaMargin, e.ObjectSize());
                    size = delta.size();
                    if (size < e.ObjectSize() && WriteOnce(deltaPath, delta, result.created)) {
                        ++result.deltas;
                        result.deltaBytes += size;
                    }
                }
                if (size < e.ObjectSize() && fs::exists(deltaPath, ec))
                    e.deltas.push_back({from, size});
            }
        }
        // A delta from the version before OLD too, when that file is small enough to decode
        // from its object on the site: players who skipped a version still get a delta.
        const auto before = previousByPath.find(e.path);
        // The previous entry's deltas start at contents older than OLD, and those added here join
        // the list that the next run reads. For version 5, the delta from 4 comes from `oldDir`
        // and the one from 3 through manifest 4's list. Older starts carry on in the same way
        // while their objects decode and the deltas stay smaller than the object.
        if (!e.playerFile && e.size > 0 && e.size <= kMaxSecondDeltaFile &&
            before != previousByPath.end())
            for (const ManifestDelta& d : before->second->deltas) {
                if (d.from == e.hash ||
                    std::any_of(e.deltas.begin(), e.deltas.end(),
                                [&](const ManifestDelta& x) { return x.from == d.from; }))
                    continue;
                const std::string older = DecodeSiteObject(launcher, d.from, kMaxSecondDeltaFile);
                if (older.empty()) continue;
                const fs::path deltaPath = launcher / DeltaPath(d.from, e.hash);
                const std::string delta = EncodeDelta(older, bytes);
                if (delta.size() >= e.ObjectSize()) continue;
                if (WriteOnce(deltaPath, delta, result.created)) {
                    ++result.deltas;
                    result.deltaBytes += delta.size();
                }
                e.deltas.push_back({d.from, delta.size()});
            }
        manifest.entries.push_back(std::move(e));
    }
    result.manifest = launcher / ManifestPath(version);
    result.manifestText = FormatManifest(manifest);
    // Set only after the manifest text is made, so a throw anywhere before has the guard remove
    // the new files. From here on the caller answers for `created`.
    made.keep = true;
    return result;
}
