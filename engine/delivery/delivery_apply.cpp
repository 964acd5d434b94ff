#include "delivery/delivery_apply.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "delivery/checked_writer.h"
#include "delivery/hash_text.h"
#include "delivery/mapped_file.h"
#include "delivery/site_paths.h"
#include "delivery/zstd_frames.h"
#include "download/archive_download.h"
#include "download/download_folder.h"
#include "files/entry_names.h"
#include "files/file_in_folder.h"
#include "files/file_move.h"
#include "files/free_space_check.h"
#include "files/process_umask.h"
#include "files/staging_folder.h"

namespace fs = std::filesystem;

namespace {

// Pieces fetched by one ranged request at most.
constexpr std::uint64_t kMaxRangeBytes = 8u << 20;

std::string DataMismatch(const std::string& path) {
    return path + ": dữ liệu tải về không khớp với danh mục";
}

// Makes the folders on the way to `relative` (never through a link), with the manifest's modes.
void MakeParents(const fs::path& gameDir, const std::string& relative, const Manifest& target) {
    std::string prefix;
    std::size_t at = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', at);
        if (slash == std::string::npos) return;
        prefix = relative.substr(0, slash);
        at = slash + 1;
        const fs::path folder = gameDir / prefix;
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

// The decoded bytes of a downloaded object or delta, written and hashed as they arrive. Errors
// are kept for the end: they cannot leave the transfer's callback.
class DecodingObserver : public ByteObserver {
public:
    DecodingObserver(CheckedWriter& writer, std::string_view reference)
        : writer_(writer),
          decoder_([this](const char* d, std::size_t n) { writer_.Write(d, n); }, reference) {}

    void Restart() override {
        error_.clear();
        try {
            decoder_.Restart();
            writer_.Restart();
        } catch (const std::exception& e) {
            error_ = e.what();
            fileError_ = true;
        }
    }
    void Bytes(const void* data, std::size_t size) override {
        if (!error_.empty()) return;
        try {
            decoder_.Feed(data, size);
        } catch (const FileError& e) {
            error_ = e.what();
            fileError_ = true;
        } catch (const std::exception& e) {
            error_ = e.what();
        }
    }
    // Throws the kept error; answers whether the bytes ended with a whole frame.
    bool Finish() {
        if (fileError_) throw FileError(error_);
        return error_.empty() && decoder_.AtFrameEnd();
    }

private:
    CheckedWriter& writer_;
    FrameStreamDecoder decoder_;
    std::string error_;
    bool fileError_ = false;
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
        StagingFolder staging(gameDir_);
        for (std::size_t i = 0; i < plan_.files.size(); ++i) {
            if (site_.flags.Raised()) return ApplyResult::Cancelled;
            const FilePlan& file = plan_.files[i];
            const std::string& path = file.entry->path;
            if (!PathStaysInFolder(gameDir_, path))
                throw ExtractError(path + ": đường dẫn ra ngoài thư mục game");
            MakeParents(gameDir_, path, target_);
            const fs::path staged = staging.path() / std::to_string(i);
            if (!Produce(file, staged)) return ApplyResult::Cancelled;
            Place(file, staged);
        }
        std::string why;
        staging.Remove(why);
        RemoveDropped();
        return ApplyResult::Done;
    }

private:
    void Progress(const std::string& path, std::uint64_t extra) {
        if (events_.onProgress) events_.onProgress(path, done_ + extra, plan_.downloadBytes);
    }

    // Rebuilds the file into `staged` and checks it; false when cancelled.
    bool Produce(const FilePlan& file, const fs::path& staged) {
        CheckedWriter writer(staged);
        const ManifestEntry& e = *file.entry;
        bool produced = true;
        if (e.size == 0)
            produced = true;
        else if (file.fetch == FileFetch::Pieces)
            produced = FromPieces(file, writer);
        else
            produced = Download(file, writer);
        if (!produced) return false;
        writer.Close();
        if (writer.size() != e.size || writer.Hash() != e.hash)
            throw ExtractError(DataMismatch(e.path));
        done_ += file.bytes;
        Progress(e.path, 0);
        return true;
    }

    // A whole object or a delta, downloaded (resumably) and decoded as it arrives.
    bool Download(const FilePlan& file, CheckedWriter& writer) {
        const ManifestEntry& e = *file.entry;
        const bool delta = file.fetch == FileFetch::Delta;
        const std::string path = delta ? DeltaPath(file.deltaFrom, e.hash) : ObjectPath(e.hash);
        std::optional<MappedFile> reference;
        FolderFile old;
        if (delta) {
            old = OpenFileInFolder(gameDir_, e.path);
            if (old.state != FolderFileState::Opened) throw ExtractError(DataMismatch(e.path));
            reference.emplace(old.fd.get(), e.path);
        }
        ArchiveDownload request;
        for (const std::string& base : site_.bases) request.urls.push_back(SiteFileUrl(base, path));
        request.userAgent = site_.userAgent;
        request.cancel = site_.flags.cancel;
        request.stop = site_.flags.stop;
        request.retry = site_.retry;
        const std::string local = (delta ? "delta-" : "object-") + HashText(e.hash);
        DownloadEvents events;
        events.onProgress = [&](std::uint64_t got) { Progress(e.path, got); };
        events.onRetryWait = events_.onRetryWait;
        for (int round = 0;; ++round) {
            request.file = EnsureDownloadFolder(gameDir_) / local;
            request.resume = round == 0;
            DecodingObserver decoding(writer, reference ? reference->bytes() : std::string_view());
            decoding.Restart();
            request.observers = {&decoding};
            const DownloadOutcome outcome = DownloadArchive(request, events);
            if (outcome.result == DownloadResult::Cancelled) return false;
            const bool sound = decoding.Finish() && writer.size() == e.size;
            std::error_code ignored;
            fs::remove(request.file, ignored);
            RemoveDownloadFolderIfEmpty(gameDir_);
            if (sound) return true;
            // The kept part may be what does not hold: fetched whole once more.
            if (outcome.resumed && round == 0) continue;
            throw ExtractError(DataMismatch(e.path));
        }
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
            const std::optional<std::string> frames =
                FetchSiteRange(site_, object, from, from + bytes - 1);
            if (!frames) return false;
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
            Progress(e.path, fetched);
            i = end;
        }
        return true;
    }

    // Moves the checked file over the old one: the old file's permission bits, or the
    // manifest's for a new file.
    void Place(const FilePlan& file, const fs::path& staged) {
        const fs::path target = gameDir_ / file.entry->path;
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
    }

    void RemoveDropped() {
        for (const std::string& path : plan_.removals) {
            if (!PathStaysInFolder(gameDir_, path)) continue;
            const fs::path where = gameDir_ / path;
            struct stat st {};
            if (::lstat(where.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                ::rmdir(where.c_str());  // only when empty: what the player put there stays
            else
                ::unlink(where.c_str());
        }
    }

    const fs::path& gameDir_;
    const Manifest& target_;
    const DeliveryPlan& plan_;
    const SiteAccess& site_;
    const DeliveryEvents& events_;
    std::uint64_t done_ = 0;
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
        const fs::path folder = gameDir / relative.substr(0, slash);
        if (::lstat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return false;
        at = slash + 1;
    }
}

ApplyResult ApplyDelivery(const fs::path& gameDir, const Manifest& target, const DeliveryPlan& plan,
                          const SiteAccess& site, const DeliveryEvents& events) {
    return Applier(gameDir, target, plan, site, events).Run();
}
