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

LocalFile HashOne(const std::filesystem::path& gameDir, const LocalFileRequest& request,
                  std::vector<unsigned char>& buffer, const std::atomic<bool>* stop) {
    LocalFile file;
    FolderFile opened = OpenFileInFolder(gameDir, request.path);
    if (opened.state != FolderFileState::Opened) return file;
    const int fd = opened.fd.get();
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    ContentHasher whole, piece;
    std::uint64_t inPiece = 0;
    std::uint64_t total = 0;
    for (;;) {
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
    file.whole = whole.Final();
    return file;
}

}  // namespace

std::vector<LocalFile> HashLocalFiles(const std::filesystem::path& gameDir,
                                      const std::vector<LocalFileRequest>& requests,
                                      const std::atomic<bool>* stop, unsigned threads) {
    std::vector<LocalFile> answers(requests.size());
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, requests.size()));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        std::vector<unsigned char> buffer(kReadSize);
        for (std::size_t i; (i = next.fetch_add(1)) < requests.size();)
            answers[i] = HashOne(gameDir, requests[i], buffer, stop);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return answers;
}
