/*
 * Turns a list of file requests into jobs and hashes them on several threads, the calling one
 * among them. A file wanted only by its pieces is opened and measured first, its answer sized, and
 * its pieces cut into runs that different threads can take. Any other file is one job, read from
 * start to end. The threads draw jobs from one counter and write their answers without a lock,
 * because no two jobs write to the same place.
 */
#include "delivery/local_hashes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "files/file_in_folder.h"

namespace {

constexpr std::size_t kReadSize = 1 << 20;
constexpr std::uint64_t kPiecesPerUnit = 8;

// A run of pieces of one file, hashed by one thread.
struct PieceUnit {
    std::size_t request;
    std::uint64_t first, count;
};

// Opens the file anew for its run and writes only the hashes of that run, into a vector sized
// beforehand, so that runs of one file can go on side by side. `file.size` must be set before the
// call, since the length of the last piece comes from it.
void HashPieces(const std::filesystem::path& gameDir, const LocalFileRequest& request,
                const PieceUnit& unit, LocalFile& file, std::vector<unsigned char>& buffer,
                const std::atomic<bool>* stop) {
    FolderFile opened = OpenFileInFolder(gameDir, request.path);
    if (opened.state != FolderFileState::Opened) return;
    buffer.resize(std::max<std::size_t>(buffer.size(), request.pieceSize));
    ContentHasher hasher;
    for (std::uint64_t i = unit.first; i < unit.first + unit.count; ++i) {
        if (stop && stop->load()) return;
        const std::uint64_t offset = i * request.pieceSize;
        // The last piece may be short: with pieces of 4096 bytes and a file of 10000, piece 2
        // starts at 8192 and wants 1808 bytes.
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(request.pieceSize, file.size - offset));
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(opened.fd.get(), buffer.data() + got, want - got,
                                      static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        hasher.Update(buffer.data(), got);
        file.pieces[i] = hasher.Final();  // a short read leaves a hash that matches nothing
    }
}

LocalFile HashOne(const std::filesystem::path& gameDir, const LocalFileRequest& request,
                  std::vector<unsigned char>& buffer, const std::atomic<bool>* stop) {
    LocalFile file;
    FolderFile opened = OpenFileInFolder(gameDir, request.path);
    if (opened.state != FolderFileState::Opened) return file;
    const int fd = opened.fd.get();
    if (buffer.size() < kReadSize) buffer.resize(kReadSize);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    ContentHasher whole, piece;
    std::uint64_t inPiece = 0;
    std::uint64_t total = 0;
    for (;;) {
        // A stop or a read error answers with a fresh LocalFile, so that the pieces hashed so far
        // do not pass for a file read to its end.
        if (stop && stop->load()) return LocalFile{};
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LocalFile{};
        if (n == 0) break;
        whole.Update(buffer.data(), static_cast<std::size_t>(n));
        total += static_cast<std::uint64_t>(n);
        if (request.pieceSize == 0) continue;
        const unsigned char* at = buffer.data();
        std::size_t left = static_cast<std::size_t>(n);
        // A read can end inside a piece, so `inPiece` carries over to the next read. With pieces
        // of 1000 bytes and reads of 600, the second read gives 400 bytes to finish the first
        // piece and 200 to start the next.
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
    // The rest of a file whose size is not a multiple of the piece size; an empty file gets no
    // piece.
    if (inPiece > 0) file.pieces.push_back(piece.Final());
    file.present = true;
    file.size = total;
    file.whole = whole.Final();
    return file;
}

}  // namespace

std::vector<LocalFile> HashLocalFiles(const std::filesystem::path& gameDir,
                                      const std::vector<LocalFileRequest>& requests,
                                      const std::atomic<bool>* stop, unsigned threads) {
    std::vector<LocalFile> answers(requests.size());
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    // Files read whole are one unit each; files read by pieces are cut into runs of pieces.
    std::vector<std::size_t> whole;
    std::vector<PieceUnit> units;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // A piece size of zero goes this way even with `piecesOnly`, as the division below could
        // not take it.
        if (!requests[i].piecesOnly || requests[i].pieceSize == 0) {
            whole.push_back(i);
            continue;
        }
        struct stat st {};
        FolderFile opened = OpenFileInFolder(gameDir, requests[i].path);
        if (opened.state != FolderFileState::Opened || ::fstat(opened.fd.get(), &st) != 0) continue;
        LocalFile& file = answers[i];
        file.present = true;
        file.size = static_cast<std::uint64_t>(st.st_size);
        const std::uint64_t pieces =
            (file.size + requests[i].pieceSize - 1) / requests[i].pieceSize;
        file.pieces.resize(pieces);
        // 20 pieces become runs of 8, 8 and 4. An empty file has no run, and its answer is
        // complete here.
        for (std::uint64_t first = 0; first < pieces; first += kPiecesPerUnit)
            units.push_back({i, first, std::min(kPiecesPerUnit, pieces - first)});
    }
    const std::size_t jobs = whole.size() + units.size();
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(jobs, 1)));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        std::vector<unsigned char> buffer;  // sized once a file is there to read
        for (std::size_t j; (j = next.fetch_add(1)) < jobs;) {
            if (j < units.size()) {
                const PieceUnit& unit = units[j];
                HashPieces(gameDir, requests[unit.request], unit, answers[unit.request], buffer,
                           stop);
            } else {
                // Job numbers past the runs stand for whole files: with 5 runs, job 6 is
                // `whole[1]`.
                const std::size_t i = whole[j - units.size()];
                answers[i] = HashOne(gameDir, requests[i], buffer, stop);
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return answers;
}
