// Writes the output of one decode job into the files it belongs to, at their offsets (pwrite),
// and keeps a CRC-32 of each file part it wrote, so that a file spread over several jobs can be
// checked once they are all done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sevenzip/sevenzip_index.h"

namespace sevenzip {

struct FilePart {
    std::uint32_t entry = 0;
    std::uint64_t offset = 0;  // in the file
    std::uint64_t length = 0;
    std::uint32_t crc = 0;
};

class PartWriter {
public:
    // `dirFd` is the staging folder; `paths` the entries' names in it; with a `dirFd` below 0
    // nothing is written, the parts are only checksummed. Output starts at `unpackOffset` of
    // `folder`.
    PartWriter(int dirFd, const Index& index, const std::vector<std::string>& paths,
               std::uint32_t folder, std::uint64_t unpackOffset, std::vector<FilePart>& parts);
    ~PartWriter();
    PartWriter(const PartWriter&) = delete;
    PartWriter& operator=(const PartWriter&) = delete;

    // The next output bytes of the folder; throws ExtractError on a disk error.
    void Write(const std::uint8_t* data, std::size_t size);
    // Records the part being written.
    void Finish();

private:
    void Open();
    void Close();

    int dirFd_;
    const Index& index_;
    const std::vector<std::string>& paths_;
    const Folder& folder_;
    std::vector<FilePart>& parts_;
    std::size_t file_ = 0;  // position in folder_.files
    int fd_ = -1;
    bool open_ = false;  // a part is being written
    FilePart part_;
    std::uint64_t fileOffset_ = 0;  // next byte's offset in the current file
};

}  // namespace sevenzip
