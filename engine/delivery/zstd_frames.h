// zstd as the delivery data uses it: one frame per piece of an object, one frame per delta
// (made with the old file as the reference and long-distance matching), and a streaming decoder
// for either that checks every frame as it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct ZSTD_DCtx_s;

// The levels the publisher writes with.
inline constexpr int kObjectLevel = 6;
inline constexpr int kDeltaLevel = 9;
// Largest window a delta may need (2 GiB): the decoder refuses frames that ask for more.
inline constexpr int kMaxWindowLog = 31;

// One frame holding `size` bytes at `data` (its content size written in its header).
std::string CompressFrame(const void* data, std::size_t size, int level = kObjectLevel);

// One frame that rebuilds `target` from `reference`.
std::string EncodeDelta(std::string_view reference, std::string_view target,
                        int level = kDeltaLevel, int threads = 2);

// The bytes of one whole frame, which must decode to exactly `expectedSize` bytes. Throws
// ExtractError otherwise.
std::string DecodeFrame(std::string_view frame, std::size_t expectedSize);

// The size of the whole zstd frame that `bytes` starts with. Throws ExtractError when it starts
// with none.
std::size_t FindFrameSize(std::string_view bytes);

// Decodes frames as their bytes arrive, handing the decoded bytes on in order. With a
// reference, the first frame is read as a delta against it (the reference must stay in memory,
// unchanged, until the decoder is done or restarted).
class FrameStreamDecoder {
public:
    using Output = std::function<void(const char* data, std::size_t size)>;
    FrameStreamDecoder(Output output, std::string_view reference = {});
    ~FrameStreamDecoder();
    FrameStreamDecoder(const FrameStreamDecoder&) = delete;
    FrameStreamDecoder& operator=(const FrameStreamDecoder&) = delete;

    // Starts over from the first frame.
    void Restart();
    // Throws ExtractError for bytes that are no sound zstd frames.
    void Feed(const void* data, std::size_t size);
    // Whether the bytes so far end exactly at the end of a frame.
    bool AtFrameEnd() const { return atFrameEnd_; }

private:
    Output output_;
    std::string_view reference_;
    ZSTD_DCtx_s* context_;
    std::string buffer_;
    bool atFrameEnd_ = true;
};
