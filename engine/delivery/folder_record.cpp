/*
 * Turns a folder's record into bytes and back, and gathers the file identities that go into it.
 * Load reads the record file and hands its bytes to Parse, along with the folder's inode and the
 * record's modification time; Save writes the same fields in the same order, so the two must
 * change together. Whatever fails on the reading side ends in an empty record, never in a part of
 * one. FolderLookup keeps folders open between calls to make runs of lookups cheap, while
 * PlacedFiles changes its record under a mutex and saves it when destroyed.
 */
#include "delivery/folder_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/utf8_path.h"

namespace fs = std::filesystem;

namespace {

// Parse compares this first, so a change to the layout needs a new text here, or records in the
// old layout would be read as the new one.
constexpr char kMagic[] = "zorv-files-1\n";
constexpr std::size_t kMagicSize = sizeof kMagic - 1;
constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 30;
constexpr std::size_t kMaxPath = 4096;

// Lowest byte first whatever the machine's own order, as Reader::Number expects: 258 is written as
// 02 01 and six zero bytes.
void PutNumber(std::string& out, std::uint64_t value) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    out.append(reinterpret_cast<const char*>(bytes), 8);
}

void PutHash(std::string& out, const ContentHash& hash) {
    out.append(reinterpret_cast<const char*>(hash.data()), hash.size());
}

// Reads a record's bytes in order; any read past the end spoils the whole.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    bool done() const { return bytes_.empty(); }
    std::size_t left() const { return bytes_.size(); }
    std::uint64_t Number() {
        if (bytes_.size() < 8) return Spoil();
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value |= std::uint64_t{static_cast<unsigned char>(bytes_[i])} << (8 * i);
        bytes_.remove_prefix(8);
        return value;
    }
    ContentHash Hash() {
        ContentHash hash{};
        if (bytes_.size() < hash.size()) return Spoil(), hash;
        std::memcpy(hash.data(), bytes_.data(), hash.size());
        bytes_.remove_prefix(hash.size());
        return hash;
    }
    std::string_view Text(std::size_t size) {
        if (bytes_.size() < size) return Spoil(), std::string_view();
        const std::string_view text = bytes_.substr(0, size);
        bytes_.remove_prefix(size);
        return text;
    }

private:
    // Dropping the remaining bytes makes the numbers and hashes asked for afterwards come back as
    // zeros, and ok() stays false. Parse can therefore read a run of fields and check ok() once
    // after them.
    std::uint64_t Spoil() {
        ok_ = false;
        bytes_ = {};
        return 0;
    }
    std::string_view bytes_;
    bool ok_ = true;
};

bool ReadAll(int fd, std::string& out) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer, static_cast<std::size_t>(n));
        // Checked after the append, so the text may pass the limit by up to one buffer before it
        // is refused.
        if (out.size() > kMaxRecordBytes) return false;
    }
}

// Rounds up without adding to `size` first, which could overflow for a size read from a record. 10
// bytes in pieces of 4 give 2 + 1 = 3, and an empty file gives 0. `pieceSize` must not be 0.
std::uint64_t PiecesOf(std::uint64_t size, std::uint32_t pieceSize) {
    return size / pieceSize + (size % pieceSize != 0);
}

}  // namespace

FolderRecord FolderRecord::Load(const fs::path& gameDir, std::uint32_t pieceSize) {
    FolderFile file = OpenFileInFolder(gameDir, kFolderRecordName);
    FileIdentity own;
    std::string bytes;
    struct stat dirStat {};
    // An empty record still carries the piece size, so the caller can fill it with Put and save
    // it.
    if (pieceSize == 0 || file.state != FolderFileState::Opened ||
        !FileIdentityOf(file.fd.get(), own) || !ReadAll(file.fd.get(), bytes) ||
        ::stat(gameDir.c_str(), &dirStat) != 0)
        return FolderRecord(pieceSize);
    // The folder the record describes: in a copy of the folder it is not used.
    return Parse(bytes, pieceSize, static_cast<std::uint64_t>(dirStat.st_ino), own.modifiedNs);
}

// Entries gather in a local map that moves into `record` only once all the bytes have been read,
// so an early return gives back an empty record.
FolderRecord FolderRecord::Parse(std::string_view bytes, std::uint32_t pieceSize,
                                 std::uint64_t folderFile, std::int64_t writtenNs) {
    FolderRecord record(pieceSize);
    // The last 32 bytes are the SHA-256 of all before them, magic included. The length is tested
    // first, since the subtractions below would wrap around on shorter input.
    if (pieceSize == 0 || bytes.size() < kMagicSize + 32 ||
        bytes.compare(0, kMagicSize, kMagic) != 0 ||
        HashContent(bytes.substr(0, bytes.size() - 32)) !=
            Reader(bytes.substr(bytes.size() - 32)).Hash())
        return record;
    Reader in(bytes.substr(kMagicSize, bytes.size() - kMagicSize - 32));
    const std::uint64_t recordedPieceSize = in.Number();
    const std::uint64_t recordedFolder = in.Number();
    const std::uint64_t count = in.Number();
    if (!in.ok() || recordedPieceSize != pieceSize || recordedFolder != folderFile) return record;
    std::unordered_map<std::string, RecordedFile> files;
    // `count` is only a claim, so the space reserved is also bounded by the bytes at hand: a
    // record of 1200 bytes reserves for 10 files at most. The map still grows if there are more.
    files.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes.size() / 120)));
    for (std::uint64_t i = 0; i < count && in.ok(); ++i) {
        const std::uint64_t pathSize = in.Number();
        // A length that could not be read comes back as 0 and is refused here too.
        if (pathSize == 0 || pathSize > kMaxPath) return record;
        const std::string path(in.Text(static_cast<std::size_t>(pathSize)));
        RecordedFile entry;
        entry.identity.size = in.Number();
        entry.identity.modifiedNs = static_cast<std::int64_t>(in.Number());
        entry.identity.changedNs = static_cast<std::int64_t>(in.Number());
        entry.identity.file = in.Number();
        entry.identity.device = in.Number();
        entry.whole = in.Hash();
        const std::uint64_t pieces = PiecesOf(entry.identity.size, pieceSize);
        const std::uint64_t stored = in.Number();
        // One piece is the whole file: its hash is not stored twice.
        if (stored != pieces && !(pieces == 1 && stored == 0)) return record;
        // Dividing what is left, rather than multiplying `stored`, cannot overflow, and it stops
        // an oversized count before any hash is stored.
        if (stored > in.left() / 32) return record;
        for (std::uint64_t k = 0; k < stored && in.ok(); ++k) entry.pieces.push_back(in.Hash());
        if (pieces == 1 && stored == 0) entry.pieces.push_back(entry.whole);
        // Changed in the tick the record was written: a later write in that tick keeps the times.
        if (entry.identity.changedNs >= writtenNs || entry.identity.modifiedNs >= writtenNs)
            continue;
        // Reached only when both times lie before `writtenNs`: for a record written at 1000, a
        // file changed at 999 is kept and one changed at 1000 is left out. The skipped entry's
        // bytes have been consumed by then, so the next entry is read from its proper start.
        files[path] = std::move(entry);
    }
    if (!in.ok() || !in.done()) return record;
    record.files_ = std::move(files);
    return record;
}

// The pointer leads into the map: it holds until the path is forgotten or the record goes away,
// and a later Put for the same path changes what it shows.
const RecordedFile* FolderRecord::Find(const std::string& path) const {
    const auto found = files_.find(path);
    return found == files_.end() ? nullptr : &found->second;
}

void FolderRecord::Put(const std::string& path, RecordedFile file) {
    files_[path] = std::move(file);
}

bool FolderRecord::Save(const fs::path& gameDir) const {
    struct stat dirStat {};
    if (pieceSize_ == 0 || ::stat(gameDir.c_str(), &dirStat) != 0) return false;
    std::string out(kMagic);
    PutNumber(out, pieceSize_);
    PutNumber(out, static_cast<std::uint64_t>(dirStat.st_ino));
    PutNumber(out, files_.size());
    for (const auto& [path, entry] : files_) {
        PutNumber(out, path.size());
        out += path;
        PutNumber(out, entry.identity.size);
        PutNumber(out, static_cast<std::uint64_t>(entry.identity.modifiedNs));
        PutNumber(out, static_cast<std::uint64_t>(entry.identity.changedNs));
        PutNumber(out, entry.identity.file);
        PutNumber(out, entry.identity.device);
        PutHash(out, entry.whole);
        // A lone piece equal to the whole hash is stored as a count of 0, from which Parse
        // rebuilds it. Otherwise the count has to fit the recorded size, because Parse refuses the
        // whole record, not just the entry, when it does not.
        const bool single = entry.pieces.size() == 1 && entry.pieces[0] == entry.whole;
        PutNumber(out, single ? 0 : entry.pieces.size());
        if (!single)
            for (const ContentHash& piece : entry.pieces) PutHash(out, piece);
    }
    PutHash(out, HashContent(out));

    const fs::path target = gameDir / kFolderRecordName;
    const fs::path temp = gameDir / (std::string(kFolderRecordName) + ".new");
    // Made anew: whatever a killed run left under the name (or put there) is never written
    // through.
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < out.size()) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that a crash cannot leave the record's name on a file whose
    // bytes never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // The close comes first in the expression so that the descriptor is released even after a
    // failed write.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// Between calls `fds_` holds one more element than `names_`. After "a/b/x", a question for "a/c/y"
// keeps "a", drops "b" and opens "c". This state has no lock, so one lookup must not be shared by
// threads running at once.
bool FolderLookup::Identity(const std::string& relative, FileIdentity& out) {
    if (fds_.empty()) {
        FileDescriptor top(::open(gameDir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!top) return false;
        fds_.push_back(std::move(top));
    }
    // The folders of `relative`, kept open as far as they are shared with the last file's.
    std::size_t depth = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', at);
        if (slash == std::string::npos) break;
        const std::string_view name(relative.data() + at, slash - at);
        if (depth < names_.size() && names_[depth] != name) {
            names_.resize(depth);
            fds_.resize(depth + 1);
        }
        if (depth == names_.size()) {
            const std::string part(name);
            FileDescriptor next(::openat(fds_.back().get(), part.c_str(),
                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            // Nothing has been pushed yet, so the two lists still match and the next question can
            // go on from them.
            if (!next) return false;
            names_.push_back(part);
            fds_.push_back(std::move(next));
        }
        ++depth;
        at = slash + 1;
    }
    // Indexed by `depth`, not taken from the back: asking for "a/z" after "a/b/x" leaves "b" open,
    // yet the file is in "a".
    return FileIdentityAt(fds_[depth].get(), relative.c_str() + at, out);
}

// The hashes are copied from the manifest, not computed from the file, so the entry is only as
// true as the check made before the call. The file is opened and described outside the lock, which
// covers just the change to the record.
void PlacedFiles::Add(const ManifestEntry& entry) {
    RecordedFile placed;
    FolderFile file = OpenFileInFolder(gameDir_, entry.path);
    const bool known = file.state == FolderFileState::Opened &&
                       FileIdentityOf(file.fd.get(), placed.identity) &&
                       placed.identity.size == entry.size;
    placed.whole = entry.hash;
    for (const ManifestPiece& piece : entry.pieces) placed.pieces.push_back(piece.hash);
    std::lock_guard lock(mutex_);
    if (known)
        record_.Put(entry.path, std::move(placed));
    else
        record_.Forget(entry.path);
    changed_ = true;
}

// No Add may still be running here. A failed save goes unreported, and an install that placed
// nothing leaves the record file as it was.
PlacedFiles::~PlacedFiles() {
    if (changed_) record_.Save(gameDir_);
}
