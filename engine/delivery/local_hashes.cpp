#include "delivery/local_hashes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "files/file_in_folder.h"

namespace {

constexpr std::size_t kReadSize = 1 << 20;
// Pieces of a large file read by one thread in turn: runs long enough for the disk's read-ahead
// (8 read the same 1 GiB game cold 1.6x slower).
constexpr std::uint64_t kPiecesPerUnit = 32;

// A run of pieces of one file, hashed by one thread.
struct PieceUnit {
    std::size_t request;
    std::uint64_t first, count;
};

// Reads `want` bytes at `offset` (fewer at the end of the file or on an error).
std::size_t ReadAt(int fd, unsigned char* to, std::size_t want, std::uint64_t offset) {
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, to + got, want - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void HashPieces(const std::filesystem::path& gameDir, const LocalFileRequest& request,
                const PieceUnit& unit, LocalFile& file, std::vector<unsigned char>& buffer,
                const std::atomic<bool>* stop, std::atomic<std::uint64_t>& done) {
    FolderFile opened = OpenFileInFolder(gameDir, request.path);
    if (opened.state != FolderFileState::Opened) return;
    if (unit.first == 0) {  // the file's own answer comes with its first run
        if (!FileIdentityOf(opened.fd.get(), file.identity)) return;
        file.present = true;
        file.size = file.identity.size;
    }
    buffer.resize(std::max<std::size_t>(buffer.size(), request.pieceSize));
    ContentHasher hasher;
    for (std::uint64_t i = unit.first; i < unit.first + unit.count; ++i) {
        if (stop && stop->load()) return;
        const std::uint64_t offset = i * request.pieceSize;
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(request.pieceSize, request.expectedSize - offset));
        const std::size_t got = ReadAt(opened.fd.get(), buffer.data(), want, offset);
        hasher.Update(buffer.data(), got);
        file.pieces[i] = hasher.Final();  // a short read leaves a hash that matches nothing
        done += want;
    }
}

LocalFile HashOne(const std::filesystem::path& gameDir, const LocalFileRequest& request,
                  std::vector<unsigned char>& buffer, const std::atomic<bool>* stop,
                  std::atomic<std::uint64_t>& done) {
    LocalFile file;
    FolderFile opened = OpenFileInFolder(gameDir, request.path);
    if (opened.state != FolderFileState::Opened) return file;
    const int fd = opened.fd.get();
    if (!FileIdentityOf(fd, file.identity)) return file;
    const bool pieces = request.pieceSize != 0;
    // A file of one piece is its piece: hashed once.
    const bool whole = !pieces || (!request.piecesOnly && file.identity.size > request.pieceSize);
    if (file.identity.size > kReadSize) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (buffer.size() < kReadSize) buffer.resize(kReadSize);
    ContentHasher wholeHasher, piece;
    std::uint64_t inPiece = 0;
    std::uint64_t total = 0;
    for (;;) {
        if (stop && stop->load()) return LocalFile{};
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LocalFile{};
        if (n == 0) break;
        if (whole) wholeHasher.Update(buffer.data(), static_cast<std::size_t>(n));
        total += static_cast<std::uint64_t>(n);
        done += static_cast<std::uint64_t>(n);
        if (!pieces) continue;
        const unsigned char* at = buffer.data();
        std::size_t left = static_cast<std::size_t>(n);
        while (left > 0) {
            const std::size_t take = static_cast<std::size_t>(
                std::min<std::uint64_t>(left, request.pieceSize - inPiece));
            piece.Update(at, take);
            at += take;
            left -= take;
            inPiece += take;
            if (inPiece == request.pieceSize) {
                file.pieces.push_back(piece.Final());
                inPiece = 0;
            }
        }
    }
    if (inPiece > 0) file.pieces.push_back(piece.Final());
    file.present = true;
    file.size = total;
    if (whole)
        file.whole = wholeHasher.Final();
    else if (file.pieces.size() == 1)
        file.whole = file.pieces[0];
    else if (file.pieces.empty())
        file.whole = HashContent({});
    // (a file that grew while it was read keeps a whole hash of zeros: it is not steady)
    file.steady = total == file.identity.size && FileUnchangedSince(fd, file.identity);
    return file;
}

}  // namespace

std::vector<LocalFile> HashLocalFiles(const std::filesystem::path& gameDir,
                                      const std::vector<LocalFileRequest>& requests,
                                      const std::atomic<bool>* stop, const HashProgress& onProgress,
                                      unsigned threads) {
    std::vector<LocalFile> answers(requests.size());
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    // Files read whole are one unit each; large files read by pieces are cut into runs of
    // pieces, by the size they should have.
    std::vector<std::size_t> whole, split;
    std::vector<PieceUnit> units;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const LocalFileRequest& r = requests[i];
        total += r.expectedSize;
        if (!r.piecesOnly || r.pieceSize == 0 ||
            r.expectedSize <= std::uint64_t{r.pieceSize} * kPiecesPerUnit) {
            whole.push_back(i);
            continue;
        }
        split.push_back(i);
        const std::uint64_t pieces = (r.expectedSize + r.pieceSize - 1) / r.pieceSize;
        answers[i].pieces.resize(pieces);
        for (std::uint64_t first = 0; first < pieces; first += kPiecesPerUnit)
            units.push_back({i, first, std::min(kPiecesPerUnit, pieces - first)});
    }
    const std::size_t jobs = whole.size() + units.size();
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(jobs, 1)));
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint64_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    unsigned running = threads;
    auto work = [&] {
        std::vector<unsigned char> buffer;  // sized once a file is there to read
        for (std::size_t j; (j = next.fetch_add(1)) < jobs;) {
            if (j < units.size()) {
                const PieceUnit& unit = units[j];
                HashPieces(gameDir, requests[unit.request], unit, answers[unit.request], buffer,
                           stop, done);
            } else {
                const std::size_t i = whole[j - units.size()];
                answers[i] = HashOne(gameDir, requests[i], buffer, stop, done);
            }
        }
        std::lock_guard lock(mutex);
        if (--running == 0) finished.notify_all();
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    {
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(200),
                                  [&] { return running == 0; })) {
            if (!onProgress || total == 0) continue;
            lock.unlock();
            onProgress(std::min(done.load(), total), total);
            lock.lock();
        }
    }
    for (std::thread& t : pool) t.join();
    if (onProgress && total > 0) onProgress(std::min(done.load(), total), total);
    // A large file's pieces were read by several threads: it is steady when it is the same file
    // now, of the size it was cut by.
    for (const std::size_t i : split) {
        LocalFile& file = answers[i];
        if (!file.present) {
            file = LocalFile{};
            continue;
        }
        FolderFile opened = OpenFileInFolder(gameDir, requests[i].path);
        file.steady = file.size == requests[i].expectedSize &&
                      opened.state == FolderFileState::Opened &&
                      FileUnchangedSince(opened.fd.get(), file.identity);
    }
    if (stop && stop->load())
        for (LocalFile& file : answers) file.steady = false;
    return answers;
}
