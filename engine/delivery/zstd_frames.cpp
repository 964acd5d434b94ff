#include "delivery/zstd_frames.h"

#include <zstd.h>

#include <algorithm>
#include <bit>
#include <new>

#include "base/errors.h"

namespace {

[[noreturn]] void Throw(const char* what, std::size_t code) {
    throw ExtractError(std::string(what) + ": " + ZSTD_getErrorName(code));
}

struct CCtx {
    ZSTD_CCtx* c = ZSTD_createCCtx();
    CCtx() {
        if (!c) throw std::bad_alloc();
    }
    ~CCtx() { ZSTD_freeCCtx(c); }
};

}  // namespace

std::string CompressFrame(const void* data, std::size_t size, int level) {
    std::string out(ZSTD_compressBound(size), '\0');
    const std::size_t n = ZSTD_compress(out.data(), out.size(), data, size, level);
    if (ZSTD_isError(n)) Throw("zstd", n);
    out.resize(n);
    return out;
}

std::string EncodeDelta(std::string_view reference, std::string_view target, int level,
                        int threads) {
    CCtx ctx;
    const std::uint64_t span = std::max<std::uint64_t>(reference.size() + target.size(), 1024);
    const int windowLog = std::clamp(static_cast<int>(std::bit_width(span - 1)), 10, kMaxWindowLog);
    ZSTD_CCtx_setParameter(ctx.c, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(ctx.c, ZSTD_c_enableLongDistanceMatching, 1);
    ZSTD_CCtx_setParameter(ctx.c, ZSTD_c_windowLog, windowLog);
    ZSTD_CCtx_setParameter(ctx.c, ZSTD_c_checksumFlag, 0);
    if (threads > 1) ZSTD_CCtx_setParameter(ctx.c, ZSTD_c_nbWorkers, threads);
    const std::size_t rc = ZSTD_CCtx_refPrefix(ctx.c, reference.data(), reference.size());
    if (ZSTD_isError(rc)) Throw("zstd", rc);
    std::string out(ZSTD_compressBound(target.size()), '\0');
    const std::size_t n =
        ZSTD_compress2(ctx.c, out.data(), out.size(), target.data(), target.size());
    if (ZSTD_isError(n)) Throw("zstd", n);
    out.resize(n);
    return out;
}

std::string DecodeFrame(std::string_view frame, std::size_t expectedSize) {
    const std::size_t frameSize = ZSTD_findFrameCompressedSize(frame.data(), frame.size());
    if (ZSTD_isError(frameSize) || frameSize != frame.size())
        throw ExtractError("a piece is not one whole zstd frame");
    const unsigned long long content = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (content != expectedSize) throw ExtractError("a piece of the wrong size");
    std::string out(expectedSize, '\0');
    const std::size_t n = ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size());
    if (ZSTD_isError(n)) Throw("a damaged piece", n);
    if (n != expectedSize) throw ExtractError("a piece of the wrong size");
    return out;
}

std::size_t FindFrameSize(std::string_view bytes) {
    const std::size_t n = ZSTD_findFrameCompressedSize(bytes.data(), bytes.size());
    if (ZSTD_isError(n)) Throw("not a zstd frame", n);
    return n;
}

FrameStreamDecoder::FrameStreamDecoder(Output output, std::string_view reference)
    : output_(std::move(output)), reference_(reference), context_(ZSTD_createDCtx()) {
    if (!context_) throw std::bad_alloc();
    buffer_.resize(ZSTD_DStreamOutSize());
    Restart();
}

FrameStreamDecoder::~FrameStreamDecoder() {
    ZSTD_freeDCtx(context_);
}

void FrameStreamDecoder::Restart() {
    ZSTD_DCtx_reset(context_, ZSTD_reset_session_and_parameters);
    ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, kMaxWindowLog);
    if (!reference_.empty()) ZSTD_DCtx_refPrefix(context_, reference_.data(), reference_.size());
    atFrameEnd_ = true;
}

void FrameStreamDecoder::Feed(const void* data, std::size_t size) {
    ZSTD_inBuffer in{data, size, 0};
    while (in.pos < in.size) {
        ZSTD_outBuffer out{buffer_.data(), buffer_.size(), 0};
        const std::size_t rc = ZSTD_decompressStream(context_, &out, &in);
        if (ZSTD_isError(rc)) Throw("damaged data", rc);
        if (out.pos) output_(buffer_.data(), out.pos);
        atFrameEnd_ = rc == 0;
        // A frame that ends while its input is not used up leaves output to flush: loop on.
        if (rc == 0 && in.pos == in.size) break;
    }
    // Output still held back inside the decoder.
    for (;;) {
        ZSTD_outBuffer out{buffer_.data(), buffer_.size(), 0};
        ZSTD_inBuffer none{nullptr, 0, 0};
        if (atFrameEnd_) break;
        const std::size_t rc = ZSTD_decompressStream(context_, &out, &none);
        if (ZSTD_isError(rc)) Throw("damaged data", rc);
        if (out.pos) output_(buffer_.data(), out.pos);
        atFrameEnd_ = rc == 0;
        if (out.pos < out.size) break;
    }
}
