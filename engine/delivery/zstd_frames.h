// zstd as the delivery data uses it: one frame per piece of an object, one frame per delta
// (made with the old file as the reference and long-distance matching), and a streaming decoder
// for either that checks every frame as it ends.
//
// A delta of a file too large for one window is made in segments: each a skippable frame naming
// the stretch of the old file it refers to (offset and length, 8 bytes each, little-endian),
// then the frame of the next stretch of the new file made with that stretch as its reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct ZSTD_DCtx_s;

// The levels the publisher writes with.
inline constexpr int kObjectLevel = 6;
// A manifest's compressed form: written once a version, read by every player.
inline constexpr int kManifestLevel = 12;
inline constexpr int kDeltaLevel = 9;
// A delta in segments (files over 1 GiB): each segment's reference is indexed anew, and above this
// level that costs more than it saves, the long-distance matcher finding what moved.
inline constexpr int kSegmentedDeltaLevel = 3;
// Largest window a delta may need (2 GiB): the decoder refuses frames that ask for more.
inline constexpr int kMaxWindowLog = 31;

// One frame holding `size` bytes at `data` (its content size written in its header).
std::string CompressFrame(const void* data, std::size_t size, int level = kObjectLevel);

// One frame that rebuilds `target` from `reference`.
std::string EncodeDelta(std::string_view reference, std::string_view target,
                        int level = kDeltaLevel, int threads = 2);

// The magic of a segment's header (a skippable frame) and the header's whole size.
inline constexpr std::uint32_t kSegmentMagic = 0x184D2A5A;
inline constexpr std::size_t kSegmentHeaderSize = 24;

// A delta in segments of `segment` bytes of `target`, each against the stretch of `reference`
// that lies at the same place, widened by `margin` on either side (so that bytes moved by up to
// `margin` are still found). Stops early, answering what it has, once the delta is `giveUpAt`
// bytes long or more: a caller that keeps only deltas smaller than the object need not wait.
std::string EncodeSegmentedDelta(std::string_view reference, std::string_view target,
                                 std::uint64_t segment, std::uint64_t margin,
                                 std::uint64_t giveUpAt = UINT64_MAX,
                                 int level = kSegmentedDeltaLevel, int threads = 2);

// Between the frames of a delta: gathers what may be a segment's header. Take() answers how many
// bytes it used; once it knows, state() says Segment (offset() and length() are read) or Frame
// (pending() holds the bytes it took that begin a frame: decode them first).
class SegmentGate {
public:
    enum class State { Gathering, Segment, Frame };
    std::size_t Take(const char* data, std::size_t size);
    State state() const { return state_; }
    std::uint64_t offset() const { return offset_; }
    std::uint64_t length() const { return length_; }
    std::string_view pending() const { return head_; }
    void Reset();

private:
    State state_ = State::Gathering;
    std::string head_;
    std::uint64_t offset_ = 0, length_ = 0;
};

// The stretch of `reference` a segment's header names. Throws ExtractError when it lies beyond.
std::string_view SegmentReference(std::string_view reference, const SegmentGate& gate);

// The bytes of one whole frame, which must decode to exactly `expectedSize` bytes. Throws
// ExtractError otherwise.
std::string DecodeFrame(std::string_view frame, std::size_t expectedSize);

// The bytes of one whole frame whose header gives its content's size, at most `maxSize`. Throws
// ExtractError for anything else (no memory is taken for a size beyond the bound).
std::string DecodeBoundedFrame(std::string_view frame, std::size_t maxSize);

// The size of the whole zstd frame that `bytes` starts with. Throws ExtractError when it starts
// with none.
std::size_t FindFrameSize(std::string_view bytes);

// Decodes frames as their bytes arrive, handing the decoded bytes on in order. With a
// reference, the first frame is read as a delta against it (the reference must stay in memory,
// unchanged, until the decoder is done or restarted).
class FrameStreamDecoder {
public:
    using Output = std::function<void(const char* data, std::size_t size)>;
    // `windowLogMax` bounds the window a frame may ask for (this decoder keeps one in memory).
    FrameStreamDecoder(Output output, std::string_view reference = {},
                       int windowLogMax = kMaxWindowLog);
    ~FrameStreamDecoder();
    FrameStreamDecoder(const FrameStreamDecoder&) = delete;
    FrameStreamDecoder& operator=(const FrameStreamDecoder&) = delete;

    // Starts over from the first frame.
    void Restart();
    // Throws ExtractError for bytes that are no sound zstd frames.
    void Feed(const void* data, std::size_t size);
    // Whether the bytes so far end exactly at the end of a frame.
    bool AtFrameEnd() const { return atFrameEnd_ && gate_.pending().empty(); }

private:
    // Decodes until the input is used or a frame ends; answers the bytes used.
    std::size_t Decode(const char* data, std::size_t size);

    Output output_;
    std::string_view reference_;
    int windowLogMax_;
    ZSTD_DCtx_s* context_;
    std::string buffer_;
    bool atFrameEnd_ = true;
    // A delta: the frames that ended, and the gate between them.
    int frames_ = 0;
    SegmentGate gate_;
};
