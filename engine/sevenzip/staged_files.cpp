/*
 * Spreads one job's run of decoded bytes over the files of its folder. The constructor finds the
 * file and offset where the run begins, Write moves on from file to file, and a FilePart is
 * recorded as each file is left. Finish must be called after the last Write, or the final part is
 * missing from the list and the file counts as incomplete.
 */
#include "sevenzip/staged_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "files/crc32.h"

namespace sevenzip {

PartWriter::PartWriter(int dirFd, const Index& index, const std::vector<std::string>& paths,
                       std::uint32_t folder, std::uint64_t unpackOffset,
                       std::vector<FilePart>& parts)
    : dirFd_(dirFd), index_(index), paths_(paths), folder_(index.folders[folder]), parts_(parts) {
    // The first file that ends after the offset (files of size 0 take no bytes).
    const auto& files = folder_.files;
    // The files' end offsets never fall, so a binary search works. With sizes 10, 0 and 20 the
    // ends are 10, 10 and 30: offset 15 picks the third file at fileOffset_ 5, and offset 10 picks
    // it at 0.
    auto it = std::upper_bound(files.begin(), files.end(), unpackOffset,
                               [&](std::uint64_t at, std::uint32_t e) {
                                   const Entry& entry = index_.entries[e];
                                   return at < entry.folderOffset + entry.size;
                               });
    file_ = static_cast<std::size_t>(it - files.begin());
    if (file_ < files.size())
        fileOffset_ = unpackOffset - index_.entries[files[file_]].folderOffset;
}

PartWriter::~PartWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void PartWriter::Open() {
    const std::uint32_t e = folder_.files[file_];
    if (dirFd_ >= 0) {
        // No O_CREAT: the file must have been created before decoding starts.
        fd_ = ::openat(dirFd_, paths_[e].c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) throw ExtractError(paths_[e] + ": " + std::strerror(errno));
    }
    part_ = FilePart{e, fileOffset_, 0, 0};
    open_ = true;
}

void PartWriter::Close() {
    if (!open_) return;
    open_ = false;
    const int fd = fd_;
    // Cleared before closing, so that the destructor does not close the descriptor again if this
    // throws. A part is recorded only once its close has succeeded.
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0)
        throw ExtractError(paths_[part_.entry] + ": " + std::strerror(errno));
    parts_.push_back(part_);
}

void PartWriter::Write(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // Skip files that are complete (or empty) before writing on.
        while (file_ < folder_.files.size() &&
               fileOffset_ >= index_.entries[folder_.files[file_]].size) {
            Close();
            ++file_;
            fileOffset_ = 0;
        }
        if (file_ >= folder_.files.size())
            throw ExtractError("the archive is damaged: a folder holds more than its files");
        if (!open_) Open();
        const Entry& entry = index_.entries[folder_.files[file_]];
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, entry.size - fileOffset_));
        std::size_t written = 0;
        while (fd_ >= 0 && written < n) {
            // Writes at an absolute offset, so jobs can fill different stretches of one file at
            // the same time. A short write goes round the loop again for the rest.
            const ssize_t w = ::pwrite(fd_, data + written, n - written,
                                       static_cast<off_t>(fileOffset_ + written));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) throw ExtractError(paths_[part_.entry] + ": " + std::strerror(errno));
            written += static_cast<std::size_t>(w);
        }
        // Runs when only testing too, where the loop above is skipped.
        part_.crc = CCrc32::Extend(part_.crc, data, n);
        part_.length += n;
        fileOffset_ += n;
        data += n;
        size -= n;
    }
}

void PartWriter::Finish() {
    Close();
}

}  // namespace sevenzip
