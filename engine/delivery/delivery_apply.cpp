#include "delivery/delivery_apply.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/utf8_path.h"
#include "delivery/checked_writer.h"
#include "delivery/folder_record.h"
#include "delivery/hash_text.h"
#include "delivery/mapped_file.h"
#include "delivery/object_fetch.h"
#include "delivery/site_paths.h"
#include "delivery/zstd_frames.h"
#include "download/download_folder.h"
#include "download/wakeup.h"
#include "files/entry_names.h"
#include "files/file_in_folder.h"
#include "files/file_move.h"
#include "files/free_space_check.h"
#include "files/path_inside.h"
#include "files/process_umask.h"
#include "files/staging_folder.h"
#include "signature/content_hash.h"

namespace fs = std::filesystem;

namespace {

// Pieces fetched by one ranged request at most.
constexpr std::uint64_t kMaxRangeBytes = 8u << 20;
// Files fetched at once: the requests' own delays overlap, and the decoding and hashing of one
// file run beside the transfer of another.
constexpr unsigned kParallelFiles = 4;

// Makes the folders on the way to `relative` (never through a link), with the manifest's modes.
void MakeParents(const fs::path& gameDir, const std::string& relative, const Manifest& target) {
    std::string prefix;
    std::size_t at = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', at);
        if (slash == std::string::npos) return;
        prefix = relative.substr(0, slash);
        at = slash + 1;
        const fs::path folder = PathInside(gameDir, prefix);
        struct stat st {};
        if (::lstat(folder.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) throw ExtractError(prefix + ": không phải thư mục");
            continue;
        }
        const ManifestEntry* entry = target.Find(prefix);
        const mode_t mode = ModeForNewFolder(entry != nullptr, entry ? entry->mode : 0755);
        if (::mkdir(folder.c_str(), mode & ~ProcessUmask()) != 0 && errno != EEXIST)
            throw FileError(prefix + ": " + std::strerror(errno));
    }
}

// The partial file of a file fetched from its object or a delta, kept in the download folder
// between runs: named by the content it will hold, so what a killed run left is a start of it.
class PartialFile {
public:
    explicit PartialFile(fs::path path) : path_(std::move(path)) {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) throw FileError(path_.filename().string() + ": " + std::strerror(errno));
    }
    ~PartialFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }

    // The pieces at the start of the file that hold (read back once, after a killed run).
    std::size_t HeldPieces(const ManifestEntry& e, std::uint32_t pieceSize) const {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return 0;
        const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        std::string buffer;
        std::size_t held = 0;
        for (; held < e.pieces.size(); ++held) {
            const std::uint64_t at = std::uint64_t{held} * pieceSize;
            const std::size_t length =
                static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize, e.size - at));
            if (at + length > size) break;
            buffer.resize(length);
            if (::pread(fd_, buffer.data(), length, static_cast<off_t>(at)) !=
                    static_cast<ssize_t>(length) ||
                HashContent(buffer) != e.pieces[held].hash)
                break;
        }
        return held;
    }

    void Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0) throw FileError(path_.filename().string() + ": " + std::strerror(errno));
    }

private:
    fs::path path_;
    int fd_ = -1;
};

class Applier {
public:
    Applier(const fs::path& gameDir, const Manifest& target, const DeliveryPlan& plan,
            const SiteAccess& site, const DeliveryEvents& events)
        : gameDir_(gameDir), target_(target), plan_(plan), site_(site), events_(events) {}

    ApplyResult Run() {
        std::uint64_t room = 0;
        for (const FilePlan& p : plan_.files) room += p.entry->size + p.bytes;
        CheckFreeSpace(gameDir_, room, plan_.files.size() + plan_.folders.size());
        for (const ManifestEntry* folder : plan_.folders) {
            if (!PathStaysInFolder(gameDir_, folder->path))
                throw ExtractError(folder->path + ": đường dẫn ra ngoài thư mục game");
            MakeParents(gameDir_, folder->path + "/", target_);
        }
        for (const FilePlan& file : plan_.files) {
            if (!PathStaysInFolder(gameDir_, file.entry->path))
                throw ExtractError(file.entry->path + ": đường dẫn ra ngoài thư mục game");
            MakeParents(gameDir_, file.entry->path, target_);
        }
        StagingFolder staging(gameDir_);
        staging_ = &staging;
        // The largest files first: the last to finish is then a small one.
        order_.resize(plan_.files.size());
        for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
        std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            return plan_.files[a].entry->size > plan_.files[b].entry->size;
        });
        std::vector<std::thread> workers;
        const std::size_t count = std::min<std::size_t>(kParallelFiles, plan_.files.size());
        for (std::size_t w = 1; w < count; ++w) workers.emplace_back([this] { Work(); });
        Work();
        for (std::thread& t : workers) t.join();
        if (error_) std::rethrow_exception(error_);
        if (site_.flags.Raised() || next_.load() < plan_.files.size())
            return ApplyResult::Cancelled;
        std::string why;
        staging.Remove(why);
        RemoveDownloadFolderIfEmpty(gameDir_);
        RemoveDropped();
        return ApplyResult::Done;
    }

private:
    // Takes the plan's files in turn until none is left, a flag is raised or a file failed.
    void Work() {
        for (;;) {
            if (Stopping()) return;
            const std::size_t taken = next_.fetch_add(1);
            if (taken >= order_.size()) return;
            const std::size_t i = order_[taken];
            try {
                if (!Produce(plan_.files[i], i)) {
                    halt_.store(1);
                    return;
                }
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!error_) error_ = std::current_exception();
                halt_.store(1);
                WakeDownloads();
                return;
            }
        }
    }

    // The run's flags seen by this run's transfers: a failed file stops the others too.
    bool Stopping() {
        if (site_.flags.Raised()) halt_.store(1);
        return halt_.load() != 0;
    }
    StopFlags Flags() { return StopFlags{&halt_, site_.flags.stop, site_.flags.pause}; }

    void Progress(const std::string& path, bool force = false) {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - lastProgress_ < std::chrono::milliseconds(50)) return;
        lastProgress_ = now;
        const std::uint64_t total = Total();
        // A file's bytes leave the ones under way a moment before they count as placed: the line
        // never goes back for that (nor for anything else).
        reported_ = std::max(reported_, done_.load() + moving_.load());
        const std::uint64_t done = std::min(reported_, total);
        if (events_.onProgress) events_.onProgress(path, done, total);
    }

    // The plan's bytes, with what the files take beyond their share or short of it: bytes
    // fetched again, a delta that gave way to its object, pieces a killed run kept.
    std::uint64_t Total() const {
        const std::int64_t total = static_cast<std::int64_t>(plan_.downloadBytes) + extra_.load();
        return total > 0 ? static_cast<std::uint64_t>(total) : 0;
    }

    // Rebuilds one file, checks it and moves it into place; false when stopped.
    bool Produce(const FilePlan& file, std::size_t index) {
        const ManifestEntry& e = *file.entry;
        fs::path made;
        std::optional<PartialFile> partial;
        std::uint64_t arrived = file.bytes;
        if (e.size > 0 && file.fetch != FileFetch::Pieces) {
            partial.emplace(EnsureDownloadFolder(gameDir_) / PartialName(index));
            if (!Download(file, *partial, arrived)) return false;
            partial->Close();
            made = partial->path();
        } else {
            made = staging_->path() / std::to_string(index);
            CheckedWriter writer(made);
            if (e.size > 0 && !FromPieces(file, writer)) return false;
            writer.Close();
            if (writer.size() != e.size || writer.Hash() != e.hash)
                throw ExtractError(DataMismatch(e.path));
        }
        Place(file, made);
        done_ += arrived;
        Progress(e.path, true);
        return true;
    }

    // A name in the download folder for the file at `index`: its content's hash, and its index
    // too when an earlier file of the plan holds the same content.
    std::string PartialName(std::size_t index) const {
        const ContentHash& hash = plan_.files[index].entry->hash;
        std::string name = "file-" + HashText(hash);
        for (std::size_t k = 0; k < index; ++k)
            if (plan_.files[k].entry->hash == hash) return name + "-" + std::to_string(index);
        return name;
    }

    // A whole object (going on from the pieces a killed run left) or a delta, decoded and
    // checked as it arrives. `arrived`: the bytes of the file that came, once done.
    bool Download(const FilePlan& file, PartialFile& partial, std::uint64_t& arrived) {
        const ManifestEntry& e = *file.entry;
        const bool delta = file.fetch == FileFetch::Delta;
        std::optional<MappedFile> reference;
        FolderFile old;
        if (delta) {
            old = OpenFileInFolder(gameDir_, e.path);
            if (old.state != FolderFileState::Opened) throw ExtractError(DataMismatch(e.path));
            reference.emplace(old.fd.get(), e.path);
        }
        ObjectFetch fetch;
        fetch.entry = &e;
        fetch.pieceSize = target_.pieceSize;
        fetch.objectPath = ObjectPath(e.hash);
        if (reference) {
            fetch.deltaPath = DeltaPath(file.deltaFrom, e.hash);
            fetch.deltaBytes = file.bytes;
            fetch.reference = &*reference;
        }
        if (!delta) fetch.firstPiece = partial.HeldPieces(e, target_.pieceSize);
        fetch.flags = Flags();
        std::uint64_t received = 0, expected = file.bytes;
        fetch.onBytes = [&](std::uint64_t n) {
            received += n;
            moving_ += n;
        };
        fetch.onRemaining = [&](std::uint64_t rest) {  // the whole follows what the file takes
            extra_ +=
                static_cast<std::int64_t>(received + rest) - static_cast<std::int64_t>(expected);
            expected = received + rest;
        };
        fetch.onTick = [&] {
            Stopping();
            Progress(e.path);
        };
        fetch.onRetryWait = [&](double seconds, int nextTry, int maxTries, bool busy) {
            std::lock_guard lock(mutex_);
            if (events_.onRetryWait) events_.onRetryWait(seconds, nextTry, maxTries, busy);
        };
        fetch.onPaused = [&] {
            std::lock_guard lock(mutex_);
            if (events_.onPaused) events_.onPaused();
        };
        const bool fetched = FetchObject(partial.fd(), fetch, site_);
        moving_ -= received;
        if (fetched) {
            extra_ += static_cast<std::int64_t>(received) - static_cast<std::int64_t>(expected);
            arrived = received;
        }
        return fetched;
    }

    // The pieces the folder has, copied from the old file; the others fetched by range, each
    // checked against its hash before it is written.
    bool FromPieces(const FilePlan& file, CheckedWriter& writer) {
        const ManifestEntry& e = *file.entry;
        FolderFile old = OpenFileInFolder(gameDir_, e.path);
        const std::string object = ObjectPath(e.hash);
        const std::uint32_t pieceSize = target_.pieceSize;
        std::string buffer;
        std::uint64_t fetched = 0;
        struct Settle {  // the file's bytes count in done_ once it is placed
            std::atomic<std::uint64_t>& moving;
            const std::uint64_t& fetched;
            ~Settle() { moving -= fetched; }
        } settle{moving_, fetched};
        for (std::size_t i = 0; i < e.pieces.size();) {
            const std::size_t length = static_cast<std::size_t>(
                std::min<std::uint64_t>(pieceSize, e.size - std::uint64_t{i} * pieceSize));
            if (file.localPiece[i] >= 0) {
                if (old.state != FolderFileState::Opened) throw ExtractError(DataMismatch(e.path));
                buffer.resize(length);
                const ssize_t n = ::pread(old.fd.get(), buffer.data(), length, file.localPiece[i]);
                if (n != static_cast<ssize_t>(length)) throw ExtractError(DataMismatch(e.path));
                writer.Write(buffer.data(), length);
                ++i;
                continue;
            }
            // A run of pieces to fetch, in one request.
            std::size_t end = i;
            std::uint64_t bytes = 0;
            while (end < e.pieces.size() && file.localPiece[end] < 0 &&
                   (bytes == 0 || bytes + e.pieces[end].packed <= kMaxRangeBytes))
                bytes += e.pieces[end++].packed;
            const std::uint64_t from = e.PieceOffset(i);
            // The bytes count as they come, for the progress line; once the run is whole they
            // count as the run's.
            struct Arriving {
                std::atomic<std::uint64_t>& moving;
                std::uint64_t counted = 0;
                ~Arriving() { moving -= counted; }
            } arriving{moving_};
            const std::optional<std::string> frames =
                FetchSiteRange(site_, object, from, from + bytes - 1, [&](std::size_t n) {
                    arriving.counted += n;
                    moving_ += n;
                    Progress(e.path);
                });
            if (!frames) return false;
            moving_ -= std::exchange(arriving.counted, 0);
            std::size_t at = 0;
            for (std::size_t k = i; k < end; ++k) {
                const std::size_t pieceLength = static_cast<std::size_t>(
                    std::min<std::uint64_t>(pieceSize, e.size - std::uint64_t{k} * pieceSize));
                const std::string piece = DecodeFrame(
                    std::string_view(*frames).substr(at, e.pieces[k].packed), pieceLength);
                if (HashContent(piece) != e.pieces[k].hash)
                    throw ExtractError(DataMismatch(e.path));
                writer.Write(piece.data(), piece.size());
                at += e.pieces[k].packed;
            }
            fetched += bytes;
            moving_ += bytes;
            Progress(e.path);
            i = end;
        }
        return true;
    }

    // Moves the checked file over the old one: the old file's permission bits, or the
    // manifest's for a new file.
    void Place(const FilePlan& file, const fs::path& staged) {
        const fs::path target = PathInside(gameDir_, file.entry->path);
        struct stat st {};
        mode_t mode;
        if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            mode = st.st_mode & 07777;
        else
            mode = ModeForNewFile(true, file.entry->mode) & ~ProcessUmask();
        if (::chmod(staged.c_str(), mode) != 0)
            throw FileError(file.entry->path + ": " + std::strerror(errno));
        if (file.entry->playerFile && ::lstat(target.c_str(), &st) == 0) return;  // theirs now
        MoveFileIntoPlace(staged, target, mode);
        if (!file.entry->playerFile) placed_.Add(*file.entry);
    }

    // The publisher's files and the folders left empty. A link is the player's: it stays, and
    // so does what it leads to.
    void RemoveDropped() {
        for (const std::string& path : plan_.removals) {
            if (!PathStaysInFolder(gameDir_, path)) continue;
            const fs::path where = gameDir_ / PathFromUtf8(path);
            struct stat st {};
            if (::lstat(where.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                ::rmdir(where.c_str());  // only when empty: what the player put there stays
            else if (S_ISREG(st.st_mode))
                ::unlink(where.c_str());
        }
    }

    const fs::path& gameDir_;
    const Manifest& target_;
    const DeliveryPlan& plan_;
    const SiteAccess& site_;
    const DeliveryEvents& events_;
    StagingFolder* staging_ = nullptr;
    std::vector<std::size_t> order_;        // the plan's files in the order they are taken
    std::atomic<std::size_t> next_{0};      // the next file of the plan to take
    std::atomic<int> halt_{0};              // raised: every transfer of the run stops
    std::atomic<std::uint64_t> done_{0};    // bytes of the files placed
    std::atomic<std::uint64_t> moving_{0};  // bytes received of the files under way
    std::uint64_t reported_ = 0;            // the most the progress has said is done (mutex_)
    std::atomic<std::int64_t> extra_{0};    // bytes the files take beyond the plan (or short)
    std::mutex mutex_;                      // the events, the first error
    std::exception_ptr error_;
    std::chrono::steady_clock::time_point lastProgress_{};
    PlacedFiles placed_{gameDir_, plan_.record};  // written to the record as the run ends
};

}  // namespace

bool PathStaysInFolder(const fs::path& gameDir, const std::string& relative) {
    std::string normal, why;
    if (!NormaliseEntryName(relative, normal, why) || normal != relative) return false;
    std::size_t at = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', at);
        if (slash == std::string::npos) return true;
        struct stat st {};
        const fs::path folder = gameDir / PathFromUtf8(relative.substr(0, slash));
        if (::lstat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return false;
        at = slash + 1;
    }
}

ApplyResult ApplyDelivery(const fs::path& gameDir, const Manifest& target, const DeliveryPlan& plan,
                          const SiteAccess& site, const DeliveryEvents& events) {
    return Applier(gameDir, target, plan, site, events).Run();
}
