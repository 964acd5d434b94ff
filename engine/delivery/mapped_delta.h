// A delta decoded straight into the new file, mapped: the decoder takes the file itself as its
// window (no window buffer of the file's size on the heap), and every so often the pages of the
// new file and of the old one (the reference) are handed back to the page cache, so the memory a
// delta needs stays bounded however large the file is. A delta in segments takes each segment's
// stretch of the old file as the reference of the frame that follows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "delivery/mapped_file.h"
#include "delivery/zstd_frames.h"

struct ZSTD_DCtx_s;

class MappedDeltaDecoder {
public:
    using Output = std::function<void(const char* data, std::size_t size)>;
    // Makes `fd`'s file `size` bytes long with its blocks reserved (a full disk shows here, as a
    // FileError naming `name`) and maps it. `output` sees each stretch of decoded bytes in order.
    MappedDeltaDecoder(int fd, std::uint64_t size, const MappedFile& reference, Output output,
                       const std::string& name);
    ~MappedDeltaDecoder();
    MappedDeltaDecoder(const MappedDeltaDecoder&) = delete;
    MappedDeltaDecoder& operator=(const MappedDeltaDecoder&) = delete;

    // Throws ExtractError for bytes that are no sound frame or that would make the file longer.
    void Feed(const void* data, std::size_t size);
    // Whether the frame has ended (and filled the file exactly).
    bool AtFrameEnd() const { return ended_ && at_ == size_ && gate_.pending().empty(); }

private:
    void FeedSlice(const char* data, std::size_t size);
    // Decodes until the input is used or the frame ends; answers the bytes used.
    std::size_t Decode(const char* data, std::size_t size);
    void Release();

    const MappedFile& reference_;
    Output output_;
    ZSTD_DCtx_s* context_ = nullptr;
    char* map_ = nullptr;
    std::size_t size_ = 0;
    std::size_t at_ = 0;        // bytes decoded
    std::size_t released_ = 0;  // bytes decoded when the pages were last handed back
    bool ended_ = false;        // the last frame has ended (none begun since)
    bool inFrame_ = false;      // a frame has begun and not ended
    int frames_ = 0;            // frames that ended
    SegmentGate gate_;          // between frames: a segment's header, or a frame
};
