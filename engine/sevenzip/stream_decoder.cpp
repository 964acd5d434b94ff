/*
 * Turns one packed run into exactly `unpackSize` bytes for a sink, either by a plain block copy or
 * through a raw liblzma decoder. DecodeRunTo picks the path, builds the filter chain from the
 * folder's properties and drives the decoder; the dictionary helpers size it, and
 * LargestDictionary applies the same sizing to whole folders. Output reaches the sink as it is
 * decoded, so a sink may already hold part of a run when an error is thrown. No state is kept
 * between calls except what a DictionaryCache holds.
 */
#include "sevenzip/stream_decoder.h"

#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/errors.h"

namespace sevenzip {

namespace {

constexpr std::size_t kInBlock = 256 * 1024;
constexpr std::size_t kOutBlock = 1024 * 1024;

[[noreturn]] void Damaged(const char* what) {
    throw ExtractError(std::string("the archive is damaged: ") + what);
}

// A null pointer counts as "not set". Relaxed loads are enough: the flags carry only a request,
// and no other data is read on the strength of them.
void CheckStop(const std::atomic<bool>* stop, const std::atomic<bool>* abort) {
    if ((stop && stop->load(std::memory_order_relaxed)) ||
        (abort && abort->load(std::memory_order_relaxed)))
        throw ExtractStopped();
}

// Frees the decoder also when the source, the sink or CheckStop throws. lzma_end gives memory back
// through the stream's allocator, so a DictionaryCache must outlive the stream.
struct LzmaStream {
    lzma_stream s = LZMA_STREAM_INIT;
    ~LzmaStream() { lzma_end(&s); }
};

// Bytes 1 to 4 hold the size, lowest byte first: 00 00 00 04 gives 4 << 24, which is 64 MiB. The
// caller must have checked that there are 5 bytes.
std::uint32_t LzmaDictionary(const std::vector<std::uint8_t>& props) {
    return static_cast<std::uint32_t>(props[1]) | static_cast<std::uint32_t>(props[2]) << 8 |
           static_cast<std::uint32_t>(props[3]) << 16 | static_cast<std::uint32_t>(props[4]) << 24;
}

std::uint32_t EffectiveDictionary(std::uint32_t declared, const DecodeRun& run) {
    // Nothing can be referenced further back than what the run itself produces.
    const std::uint64_t reach = std::min(run.unpackSize, run.longestReach);
    // With 64 MiB declared and a run of 1 MiB, 1 MiB is enough; a run of 100 bytes is raised to
    // liblzma's minimum. The result fits 32 bits because it exceeds `declared` only when raised to
    // that small minimum.
    std::uint64_t dict = std::min<std::uint64_t>(declared, reach);
    dict = std::max<std::uint64_t>(dict, LZMA_DICT_SIZE_MIN);
    return static_cast<std::uint32_t>(dict);
}

void CopyRun(const ByteSource& source, const DecodeRun& run, const OutputSink& sink,
             const std::atomic<bool>* stop, const std::atomic<bool>* abort) {
    if (run.packSize != run.unpackSize) Damaged("stored sizes disagree");
    // An empty run gets an empty buffer, and the loop below never starts.
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(kOutBlock, run.packSize));
    for (std::uint64_t done = 0; done < run.packSize;) {
        CheckStop(stop, abort);
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), run.packSize - done));
        source.ReadAt(run.packOffset + done, buffer.data(), n);
        sink(buffer.data(), n);
        done += n;
    }
}

}  // namespace

std::uint32_t Lzma2Dictionary(std::uint8_t props) {
    if (props > 40) Damaged("bad LZMA2 properties");
    if (props == 40) return 0xFFFFFFFFu;
    // The low bit chooses 2 or 3 as the factor, the other bits the shift: 24 gives 2 << 23 (16
    // MiB), 25 gives 3 << 23 (24 MiB). 39 is the last value that fits, 3 << 30; 40 would need 2 <<
    // 31 and is therefore answered above.
    return (2u | (props & 1u)) << (props / 2 + 11);
}

// Indexes `props` without looking at its size, so callers check the size first, as
// LargestDictionary and DecodeRunTo do.
std::uint64_t DecoderDictionary(const Folder& folder, const DecodeRun& run) {
    switch (folder.method) {
        case Method::Copy:
            return 0;
        case Method::Lzma:
            return EffectiveDictionary(LzmaDictionary(folder.props), run);
        case Method::Lzma2:
            return EffectiveDictionary(Lzma2Dictionary(folder.props[0]), run);
    }
    return 0;
}

std::uint64_t LargestDictionary(const Index& index) {
    std::uint64_t largest = 0;
    for (const Folder& folder : index.folders) {
        if (folder.method == Method::Lzma && folder.props.size() != 5)
            Damaged("bad LZMA properties");
        if (folder.method == Method::Lzma2 && folder.props.size() != 1)
            Damaged("bad LZMA2 properties");
        // `longestReach` stays at its maximum, so only the folder's size cuts the dictionary; a
        // run that unpacks less can't need more.
        DecodeRun whole;
        whole.unpackSize = folder.unpackSize;
        largest = std::max(largest, DecoderDictionary(folder, whole));
    }
    return largest;
}

void DecodeRunTo(const ByteSource& source, const Folder& folder, const DecodeRun& run,
                 const OutputSink& sink, const std::atomic<bool>* stop,
                 const std::atomic<bool>* abort, DictionaryCache* dictionaries) {
    if (folder.method == Method::Copy && !folder.bcj)
        return CopyRun(source, run, sink, stop, abort);

    // The coder's options from its stored properties; the dictionary is then cut to the run.
    lzma_options_lzma options{};
    if (folder.method == Method::Lzma2) {
        if (folder.props.size() != 1) Damaged("bad LZMA2 properties");
        // LZMA2 chunks carry their own coding parameters, so the decoder needs only the dictionary
        // size, set below; the preset fills the other fields with valid values. It returns true on
        // failure.
        if (lzma_lzma_preset(&options, 0)) Damaged("bad LZMA2 properties");
    } else {
        if (folder.props.size() != 5) Damaged("bad LZMA properties");
        lzma_filter probe{LZMA_FILTER_LZMA1, nullptr};
        if (lzma_properties_decode(&probe, nullptr, folder.props.data(), 5) != LZMA_OK)
            Damaged("bad LZMA properties");
        // With a null allocator liblzma allocates the options with malloc. They are copied out
        // before the free, and the size fields are set after the copy, which would overwrite them.
        options = *static_cast<lzma_options_lzma*>(probe.options);
        std::free(probe.options);
        // The decoder is told the unpacked size and so can end without an end marker; the flag
        // accepts a marker as well. The size is split in two: 5 GiB (0x140000000) becomes low
        // 0x40000000 and high 1.
        options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        options.ext_size_low = static_cast<std::uint32_t>(run.unpackSize);
        options.ext_size_high = static_cast<std::uint32_t>(run.unpackSize >> 32);
    }
    const std::uint64_t dict = DecoderDictionary(folder, run);
    // The limit applies to the dictionary after the cut, so a huge declared size is accepted when
    // the run is short enough. The check comes before the decoder allocates anything.
    if (dict > kMaxDictionary) Damaged("the dictionary is too large");
    options.dict_size = static_cast<std::uint32_t>(dict);

    lzma_filter filters[3];
    int n = 0;
    // liblzma lists filters in encoding order, so the x86 filter stands before the LZMA one
    // although decoding undoes it last. The third slot leaves room for the terminator when both
    // are used.
    if (folder.bcj) filters[n++] = {LZMA_FILTER_X86, nullptr};
    filters[n++] = {folder.method == Method::Lzma2 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1EXT,
                    &options};
    filters[n] = {LZMA_VLI_UNKNOWN, nullptr};

    LzmaStream stream;
    // Must be set before lzma_raw_decoder, which already allocates through it.
    if (dictionaries) stream.s.allocator = dictionaries->Allocator();
    const lzma_ret init = lzma_raw_decoder(&stream.s, filters);
    if (init == LZMA_MEM_ERROR) throw ExtractError("out of memory");
    if (init != LZMA_OK) Damaged("bad coder properties");

    std::vector<std::uint8_t> in(
        std::min<std::uint64_t>(kInBlock, std::max<std::uint64_t>(run.packSize, 1)));
    std::vector<std::uint8_t> out(
        std::min<std::uint64_t>(kOutBlock, std::max<std::uint64_t>(run.unpackSize, 1)));
    std::uint64_t readSoFar = 0;
    std::uint64_t produced = 0;
    bool ended = false;
    for (;;) {
        CheckStop(stop, abort);
        // Refills only once liblzma has used up the block, because `next_in` points into the same
        // buffer.
        if (stream.s.avail_in == 0 && readSoFar < run.packSize) {
            const std::size_t take = static_cast<std::size_t>(
                std::min<std::uint64_t>(in.size(), run.packSize - readSoFar));
            source.ReadAt(run.packOffset + readSoFar, in.data(), take);
            readSoFar += take;
            stream.s.next_in = in.data();
            stream.s.avail_in = take;
        }
        // Having all the output is not enough to stop: packed bytes may remain, such as an end
        // marker, and the decoder must still consume them. A run cut before the end marker leaves
        // here once its input is used up.
        const bool inputDone = readSoFar == run.packSize && stream.s.avail_in == 0;
        if (produced == run.unpackSize && (ended || inputDone)) break;

        // Never offers more room than the run has left, so surplus output can't reach the sink.
        // Once all is produced the room is 0, and the decoder can only consume input.
        const std::size_t room = static_cast<std::size_t>(
            std::min<std::uint64_t>(out.size(), run.unpackSize - produced));
        stream.s.next_out = out.data();
        stream.s.avail_out = room;
        const std::size_t before = stream.s.avail_in;
        const lzma_ret ret = lzma_code(&stream.s, LZMA_RUN);
        const std::size_t got = room - stream.s.avail_out;
        // Handed on before `ret` is looked at, since the call that reports the end may also
        // deliver the last bytes.
        if (got) {
            sink(out.data(), got);
            produced += got;
        }
        if (ret == LZMA_STREAM_END) {
            ended = true;
            if (produced != run.unpackSize) Damaged("a stream ends early");
            // Only the end marker may follow; a stream with bytes after its end is broken.
            if (stream.s.avail_in != 0 || readSoFar != run.packSize) Damaged("data after a stream");
            break;
        }
        if (ret == LZMA_MEM_ERROR) throw ExtractError("out of memory");
        // LZMA_BUF_ERROR only says that a call could make no progress; the test below decides what
        // that means.
        if (ret != LZMA_OK && ret != LZMA_BUF_ERROR) Damaged("bad compressed data");
        // For example, with 900 of 1000 bytes out and no input left, the stream ends early; with
        // all 1000 out and input the decoder won't take, there is data after it.
        if (got == 0 && stream.s.avail_in == before) {
            // No progress: out of input while output is missing, or input left over.
            if (produced == run.unpackSize) Damaged("data after a stream");
            if (inputDone || ret == LZMA_BUF_ERROR) Damaged("a stream ends early");
        }
    }
    if (produced != run.unpackSize) Damaged("a stream ends early");
}

}  // namespace sevenzip
