/*
 * Packs and unpacks zstd frames, whole in memory or as a stream, and deltas that use an old file
 * as reference. A segmented delta is a run of pairs, each a small header naming a stretch of the
 * old file and then a frame encoded against that stretch. When decoding, FrameStreamDecoder::Feed
 * passes the bytes between a delta's frames to SegmentGate, which reads the header, and the bytes
 * of a frame to Decode, which hands the output on. Both keep their state between calls, so input
 * may be cut anywhere.
 */
#include "delivery/zstd_frames.h"

#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "base/errors.h"

namespace {

[[noreturn]] void Throw(const char* what, std::size_t code) {
    throw ExtractError(std::string(what) + ": " + ZSTD_getErrorName(code));
}

// Frees the context also when Throw leaves EncodeDelta midway.
struct CCtx {
    ZSTD_CCtx* c = ZSTD_createCCtx();
    CCtx() {
        if (!c) throw std::bad_alloc();
    }
    ~CCtx() { ZSTD_freeCCtx(c); }
};

}  // namespace

std::string CompressFrame(const void* data, std::size_t size, int level) {
    // The bound is the worst case for this size, so the frame fits; the string is then cut to the
    // real length.
    std::string out(ZSTD_compressBound(size), '\0');
    const std::size_t n = ZSTD_compress(out.data(), out.size(), data, size, level);
    if (ZSTD_isError(n)) Throw("zstd", n);
    out.resize(n);
    return out;
}

std::string EncodeDelta(std::string_view reference, std::string_view target, int level,
                        int threads) {
    CCtx ctx;
    // The window has to span reference and target together, or the target's end could not reach
    // back to the reference's start. Sizes 3000 and 2000 give 5000, and bit_width(4999) is 13, a
    // window of 8192. Beyond kMaxWindowLog the oldest bytes fall out of reach.
    const std::uint64_t span = std::max<std::uint64_t>(reference.size() + target.size(), 1024);
    const int windowLog = std::clamp(static_cast<int>(std::bit_width(span - 1)), 10, kMaxWindowLog);
    ZSTD_CCtx_setParameter(ctx.c, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(ctx.c, ZSTD_c_enableLongDistanceMatching, 1);
    ZSTD_CCtx_setParameter(ctx.c, ZSTD_c_windowLog, windowLog);
    ZSTD_CCtx_setParameter(ctx.c, ZSTD_c_checksumFlag, 0);
    if (threads > 1) ZSTD_CCtx_setParameter(ctx.c, ZSTD_c_nbWorkers, threads);
    // The prefix is not copied and serves the next frame alone, so `reference` must stay in place
    // until ZSTD_compress2 returns.
    const std::size_t rc = ZSTD_CCtx_refPrefix(ctx.c, reference.data(), reference.size());
    if (ZSTD_isError(rc)) Throw("zstd", rc);
    std::string out(ZSTD_compressBound(target.size()), '\0');
    const std::size_t n =
        ZSTD_compress2(ctx.c, out.data(), out.size(), target.data(), target.size());
    if (ZSTD_isError(n)) Throw("zstd", n);
    out.resize(n);
    return out;
}

// `segment` must be above 0. The limit is tested before each segment, so the result can pass
// `giveUpAt`, and one that long may lack the target's end: the caller has to compare the size.
std::string EncodeSegmentedDelta(std::string_view reference, std::string_view target,
                                 std::uint64_t segment, std::uint64_t margin,
                                 std::uint64_t giveUpAt, int level, int threads) {
    std::string out;
    for (std::uint64_t at = 0; at < target.size() && out.size() < giveUpAt; at += segment) {
        const std::uint64_t length = std::min<std::uint64_t>(segment, target.size() - at);
        // With segment 100, margin 20, a target of 250 and a reference of 230, the third segment
        // covers 200 to 250 and refers to 180 to 230. Where the target runs far past the
        // reference, both ends clamp to its size and the stretch is empty.
        const std::uint64_t from =
            std::min<std::uint64_t>(at > margin ? at - margin : 0, reference.size());
        const std::uint64_t to = std::min<std::uint64_t>(at + length + margin, reference.size());
        char header[kSegmentHeaderSize];
        // The 16 counts the bytes after these two fields: the stretch's offset and length, 8 each.
        const std::uint32_t fields[2] = {kSegmentMagic, 16};
        const std::uint64_t stretch[2] = {from, to - from};
        // Little-endian, as zstd's own headers.
        for (int i = 0; i < 4; ++i) {
            header[i] = static_cast<char>(fields[0] >> (8 * i));
            header[4 + i] = static_cast<char>(fields[1] >> (8 * i));
        }
        for (int i = 0; i < 8; ++i) {
            header[8 + i] = static_cast<char>(stretch[0] >> (8 * i));
            header[16 + i] = static_cast<char>(stretch[1] >> (8 * i));
        }
        out.append(header, sizeof header);
        out += EncodeDelta(reference.substr(from, to - from), target.substr(at, length), level,
                           threads);
    }
    return out;
}

// Collects four bytes first, enough to tell a segment's header from a plain frame, and the rest of
// the header only after the magic matches. Returns how many bytes it took, which can be fewer than
// given. On State::Frame the four bytes stay in head_, since they belong to the frame and the
// decoder still needs them.
std::size_t SegmentGate::Take(const char* data, std::size_t size) {
    std::size_t used = 0;
    while (used < size && state_ == State::Gathering) {
        const std::size_t want = head_.size() < 4 ? 4 : kSegmentHeaderSize;
        const std::size_t n = std::min(want - head_.size(), size - used);
        head_.append(data + used, n);
        used += n;
        if (head_.size() < want) break;
        // Reads little-endian from the highest byte down; the unsigned cast keeps bytes from 0x80
        // up from being sign-extended.
        auto read = [&](std::size_t at, int bytes) {
            std::uint64_t v = 0;
            for (int i = bytes - 1; i >= 0; --i)
                v = v << 8 | static_cast<unsigned char>(head_[at + i]);
            return v;
        };
        if (read(0, 4) != kSegmentMagic) {
            state_ = State::Frame;
        } else if (head_.size() == kSegmentHeaderSize) {
            if (read(4, 4) != 16) throw ExtractError("damaged data: a segment's header");
            offset_ = read(8, 8);
            length_ = read(16, 8);
            head_.clear();
            state_ = State::Segment;
        }
    }
    return used;
}

void SegmentGate::Reset() {
    state_ = State::Gathering;
    head_.clear();
}

std::string_view SegmentReference(std::string_view reference, const SegmentGate& gate) {
    // Compared by subtraction because offset plus length could wrap: 10 and 2^64 - 5 would add up
    // to 5 and pass.
    if (gate.offset() > reference.size() || gate.length() > reference.size() - gate.offset())
        throw ExtractError("damaged data: a segment refers beyond the old file");
    return reference.substr(gate.offset(), gate.length());
}

std::string DecodeFrame(std::string_view frame, std::size_t expectedSize) {
    // The frame must fill the input exactly, so trailing bytes are refused as well as a cut frame.
    const std::size_t frameSize = ZSTD_findFrameCompressedSize(frame.data(), frame.size());
    if (ZSTD_isError(frameSize) || frameSize != frame.size())
        throw ExtractError("a piece is not one whole zstd frame");
    const unsigned long long content = ZSTD_getFrameContentSize(frame.data(), frame.size());
    // Checked before the buffer is allocated; zstd's "unknown" and "error" answers are huge values
    // and fail here too.
    if (content != expectedSize) throw ExtractError("a piece of the wrong size");
    std::string out(expectedSize, '\0');
    const std::size_t n = ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size());
    if (ZSTD_isError(n)) Throw("a damaged piece", n);
    if (n != expectedSize) throw ExtractError("a piece of the wrong size");
    return out;
}

std::string DecodeBoundedFrame(std::string_view frame, std::size_t maxSize) {
    const unsigned long long content = ZSTD_getFrameContentSize(frame.data(), frame.size());
    // The two special values are sorted out before the limit, which they would also exceed, so
    // that each gets its own message.
    if (content == ZSTD_CONTENTSIZE_ERROR) throw ExtractError("not a zstd frame");
    if (content == ZSTD_CONTENTSIZE_UNKNOWN)
        throw ExtractError("a frame that does not say its size");
    if (content > maxSize) throw ExtractError("a frame larger than it may be");
    return DecodeFrame(frame, static_cast<std::size_t>(content));
}

// Bytes after the first frame are allowed, so a caller can step through frames laid end to end.
std::size_t FindFrameSize(std::string_view bytes) {
    const std::size_t n = ZSTD_findFrameCompressedSize(bytes.data(), bytes.size());
    if (ZSTD_isError(n)) Throw("not a zstd frame", n);
    return n;
}

FrameStreamDecoder::FrameStreamDecoder(Output output, std::string_view reference, int windowLogMax)
    : output_(std::move(output)),
      reference_(reference),
      windowLogMax_(windowLogMax),
      context_(ZSTD_createDCtx()) {
    if (!context_) throw std::bad_alloc();
    buffer_.resize(ZSTD_DStreamOutSize());
    Restart();
}

FrameStreamDecoder::~FrameStreamDecoder() {
    ZSTD_freeDCtx(context_);
}

// The reset drops the window limit and the prefix too, so both are set again. This prefix serves a
// delta made as one whole-file frame; a segment replaces it with its own stretch.
void FrameStreamDecoder::Restart() {
    ZSTD_DCtx_reset(context_, ZSTD_reset_session_and_parameters);
    ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, windowLogMax_);
    if (!reference_.empty()) ZSTD_DCtx_refPrefix(context_, reference_.data(), reference_.size());
    atFrameEnd_ = true;
    frames_ = 0;
    gate_.Reset();
}

void FrameStreamDecoder::Feed(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t at = 0;
    while (at < size) {
        if (reference_.empty() || !atFrameEnd_) {  // an object's frames follow each other freely
            at += Decode(bytes + at, size - at);
            continue;
        }
        // Between the frames of a delta: a segment's header, or (first only) a whole-file frame.
        at += gate_.Take(bytes + at, size - at);
        // All input is used up; the partial header waits in the gate for the next call.
        if (gate_.state() == SegmentGate::State::Gathering) break;
        if (gate_.state() == SegmentGate::State::Segment) {
            const std::string_view stretch = SegmentReference(reference_, gate_);
            // A prefix lasts for one frame, so each segment sets its own, before the first byte of
            // its frame is decoded.
            ZSTD_DCtx_refPrefix(context_, stretch.data(), stretch.size());
            gate_.Reset();
            // Sends the bytes that follow to Decode instead of back to the gate.
            atFrameEnd_ = false;
            continue;
        }
        // A plain frame may only come first, so after any finished frame, whole-file or segment,
        // it is refused.
        if (frames_ > 0) throw ExtractError("damaged data: bytes after the frame");
        // These bytes may have come in an earlier call and are no longer in `data`, so they are
        // copied out before Reset clears them and decoded on their own.
        const std::string head(gate_.pending());
        gate_.Reset();
        // A frame's first bytes never end it.
        if (Decode(head.data(), head.size()) != head.size() || atFrameEnd_)
            throw ExtractError("damaged data: a frame cut short");
    }
}

// Stops at the end of a frame even with input left and returns what it used, so that Feed can
// decide what the next bytes are.
std::size_t FrameStreamDecoder::Decode(const char* data, std::size_t size) {
    ZSTD_inBuffer in{data, size, 0};
    for (;;) {
        ZSTD_outBuffer out{buffer_.data(), buffer_.size(), 0};
        const std::size_t rc = ZSTD_decompressStream(context_, &out, &in);
        if (ZSTD_isError(rc)) Throw("damaged data", rc);
        if (out.pos) output_(buffer_.data(), out.pos);
        // zstd returns 0 once a frame is fully decoded and its output flushed.
        atFrameEnd_ = rc == 0;
        if (atFrameEnd_) {
            ++frames_;
            break;
        }
        // The input used and the buffer not filled: nothing is held back inside the decoder.
        if (in.pos == in.size && out.pos < out.size) break;
    }
    return in.pos;
}
