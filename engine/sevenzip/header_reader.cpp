/*
 * Turns the end header of a 7z archive into an Index of folders and entries. ReadIndex checks the
 * fixed 32-byte start, loads the end header it points to, unpacks it while it is itself packed,
 * and hands the plain bytes to ParseHeader. That reads the stream lists into a StreamsInfo, places
 * the folders in the file, and then deals the streams out to the named files. All fields come
 * through a Reader that moves forward only, so each section must be read in file order and in
 * full. Counts and sizes are checked before memory is set aside for them, and bad input ends in an
 * exception.
 */
#include "sevenzip/header_reader.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "files/crc32.h"
#include "sevenzip/stream_decoder.h"

namespace sevenzip {

namespace {

// These values are the bytes found in the file. kEnd closes a list or a section, so each loop over
// fields runs until it meets one or the Reader runs out.
enum Id : std::uint8_t {
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D,
    kEmptyStream = 0x0E,
    kEmptyFile = 0x0F,
    kAnti = 0x10,
    kName = 0x11,
    kMTime = 0x14,
    kWinAttributes = 0x15,
    kEncodedHeader = 0x17,
};

constexpr std::uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::uint64_t kStartHeaderSize = 32;
constexpr int kMaxHeaderNesting = 4;

// For input that breaks the format's rules. Input that is well formed but not handled here goes to
// Unsupported, which throws a different type.
[[noreturn]] void Damaged(const std::string& what) {
    throw ExtractError("the archive is damaged: " + what);
}

[[noreturn]] void Unsupported(const std::string& what) {
    throw SevenZipUnsupported(what);
}

// Built byte by byte, so neither the machine's byte order nor the alignment of `p` matters. The
// casts come before the shifts because a byte promoted to int could overflow when shifted by 24.
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t Le64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}

// Reads header fields from a bounded run of bytes; running off its end means damage.
class Reader {
public:
    // The bytes are borrowed, not copied: they must outlive this Reader and any made from it by
    // Sub.
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Cannot wrap, because Byte and Take keep pos_ at or below size_.
    std::size_t Remaining() const { return size_ - pos_; }
    std::uint8_t Byte() {
        if (pos_ >= size_) Damaged("the header ends early");
        return data_[pos_++];
    }
    // `n` is compared at its full 64 bits before it is narrowed, so a huge length cannot shrink
    // into a plausible one where size_t is smaller.
    const std::uint8_t* Take(std::uint64_t n) {
        if (n > Remaining()) Damaged("the header ends early");
        const std::uint8_t* at = data_ + pos_;
        pos_ += static_cast<std::size_t>(n);
        return at;
    }
    std::uint32_t UInt32() { return Le32(Take(4)); }
    std::uint64_t UInt64() { return Le64(Take(8)); }

    // 7z's variable-length number: the leading one bits of the first byte count extra bytes.
    std::uint64_t Number() {
        // The extra bytes are the low part, lowest first, and the bits of the first byte below its
        // leading ones go on top. For 0x81 0x02, one leading one bit means one extra byte: value
        // is 0x02, high is 0x81 & 0x3F = 1, and the result is 0x102, or 258.
        const std::uint8_t first = Byte();
        std::uint8_t mask = 0x80;
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            if ((first & mask) == 0) {
                const std::uint64_t high = first & (mask - 1u);
                return value | high << (8 * i);
            }
            value |= static_cast<std::uint64_t>(Byte()) << (8 * i);
            mask >>= 1;
        }
        // Reached only for a first byte of 0xFF: all eight following bytes make up the value and
        // the first adds nothing.
        return value;
    }
    // A number that may not exceed `limit`.
    std::uint64_t Count(std::uint64_t limit, const char* what) {
        const std::uint64_t v = Number();
        if (v > limit) Damaged(what);
        return v;
    }
    // Moves this Reader past all `n` bytes at once, so whatever the sub-reader leaves unread is
    // skipped.
    Reader Sub(std::uint64_t n) {
        const std::uint8_t* at = Take(n);
        return Reader(at, static_cast<std::size_t>(n));
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A vector of `n` bits, highest bit of each byte first.
std::vector<bool> ReadBits(Reader& r, std::uint64_t n) {
    // Tested before the vector is made, since `n` comes from the file. Ten bits, for example, need
    // two bytes, and the unused low bits of the last byte are ignored.
    if ((n + 7) / 8 > r.Remaining()) Damaged("the header ends early");
    std::vector<bool> bits(static_cast<std::size_t>(n));
    std::uint8_t byte = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (i % 8 == 0) byte = r.Byte();
        bits[i] = (byte & (0x80 >> (i % 8))) != 0;
    }
    return bits;
}

// "All defined" byte, else a bit per item.
std::vector<bool> ReadDefined(Reader& r, std::uint64_t n) {
    if (r.Byte() != 0) {
        if (n > r.Remaining() * 8 + 8) Damaged("too many items");  // bounds the allocation
        return std::vector<bool>(static_cast<std::size_t>(n), true);
    }
    return ReadBits(r, n);
}

// Both vectors have one element per item. Where `defined` is false, `crc` holds 0 as a filler, so
// it must not be compared without looking at the flag.
struct Digests {
    std::vector<bool> defined;
    std::vector<std::uint32_t> crc;
};

// Defined flags for `n` values of `width` bytes each, `after` bytes past the flags: no more
// may be defined than the bytes left can hold, so nothing is allocated for values that are not
// there (a few bytes of header could otherwise claim millions).
std::vector<bool> ReadDefinedValues(Reader& r, std::uint64_t n, std::size_t width,
                                    std::size_t after = 0) {
    std::vector<bool> defined = ReadDefined(r, n);
    const auto count = static_cast<std::uint64_t>(std::count(defined.begin(), defined.end(), true));
    // The first test keeps the subtraction from wrapping. With 9 bytes left, `after` 1 and `width`
    // 8, exactly one value may be defined.
    if (r.Remaining() < after || count > (r.Remaining() - after) / width)
        Damaged("the header ends early");
    return defined;
}

Digests ReadDigests(Reader& r, std::uint64_t n) {
    Digests d;
    d.defined = ReadDefinedValues(r, n, 4);
    d.crc.assign(d.defined.size(), 0);
    // Only defined items have a checksum in the file; reading one for the others would shift every
    // later field.
    for (std::size_t i = 0; i < d.defined.size(); ++i)
        if (d.defined[i]) d.crc[i] = r.UInt32();
    return d;
}

// A folder as the header describes it, filled in two steps: ReadFolder sets the coder part,
// ReadUnpackInfo the size and checksum. It has no place in the file until PlaceFolders joins it
// with a packed size.
struct RawFolder {
    Method method = Method::Copy;
    bool bcj = false;
    std::vector<std::uint8_t> props;
    std::uint64_t unpackSize = 0;
    // Tells ReadUnpackInfo how many sizes the file lists for this folder.
    unsigned numOut = 1;
    bool hasCrc = false;
    std::uint32_t crc = 0;
};

// packSizes, folders and numStreams run in parallel, one element per folder. streamSizes and
// streamCrcs are flat lists over all folders in order, and numStreams tells how many consecutive
// elements belong to each: with {2, 0, 1}, elements 0 and 1 are folder 0's and element 2 is folder
// 2's.
struct StreamsInfo {
    std::uint64_t packPos = 0;
    std::vector<std::uint64_t> packSizes;
    std::vector<RawFolder> folders;
    std::vector<std::uint64_t> numStreams;  // per folder
    std::vector<std::uint64_t> streamSizes;
    Digests streamCrcs;
};

// The stream counts stay at 1 unless the coder's flags say that the file lists them.
struct Coder {
    std::uint64_t id = 0;
    std::uint64_t numIn = 1;
    std::uint64_t numOut = 1;
    std::vector<std::uint8_t> props;
};

std::string CoderName(std::uint64_t id) {
    char text[64];
    std::snprintf(text, sizeof text, "coder %llX is not decoded here",
                  static_cast<unsigned long long>(id));
    return text;
}

// Sets `method` only when it returns true.
bool IsCodec(std::uint64_t id, Method& method) {
    switch (id) {
        case 0x00:
            method = Method::Copy;
            return true;
        case 0x030101:
            method = Method::Lzma;
            return true;
        case 0x21:
            method = Method::Lzma2;
            return true;
        default:
            return false;
    }
}

// A filter with any other start offset is not recognised, so ReadFolder refuses the folder as
// unsupported instead of decoding it wrongly.
bool IsX86Filter(const Coder& c) {
    if (c.id != 0x03030103 && c.id != 0x04) return false;
    if (c.props.empty()) return true;
    // A start offset other than 0 is legal but never written by 7-Zip.
    return c.props.size() == 4 && Le32(c.props.data()) == 0;
}

// Reads one folder's coders and how they are wired, then accepts just two layouts: a single codec,
// or LZMA or LZMA2 followed by the x86 filter. The reader is left right behind the description,
// where the next folder starts.
RawFolder ReadFolder(Reader& r) {
    const std::uint64_t numCoders = r.Count(64, "too many coders");
    if (numCoders == 0) Damaged("a folder has no coder");
    std::vector<Coder> coders;
    std::uint64_t totalIn = 0;
    std::uint64_t totalOut = 0;
    for (std::uint64_t i = 0; i < numCoders; ++i) {
        // The low four bits give the length of the id, 0x10 announces stream counts and 0x20
        // properties. A byte of 0x23 thus means a 3-byte id, one stream each way, and properties.
        const std::uint8_t flags = r.Byte();
        const unsigned idSize = flags & 0x0F;
        if (flags & 0x80) Unsupported("alternative coders");
        if (idSize > 8) Unsupported("a coder id longer than 8 bytes");
        Coder c;
        const std::uint8_t* id = r.Take(idSize);
        // The id is stored highest byte first: 03 01 01 becomes 0x030101, the form that IsCodec
        // compares.
        for (unsigned k = 0; k < idSize; ++k) c.id = c.id << 8 | id[k];
        if (flags & 0x10) {
            c.numIn = r.Count(32, "too many coder streams");
            c.numOut = r.Count(32, "too many coder streams");
        }
        if (flags & 0x20) {
            const std::uint64_t n = r.Count(r.Remaining(), "the header ends early");
            const std::uint8_t* p = r.Take(n);
            c.props.assign(p, p + n);
        }
        totalIn += c.numIn;
        totalOut += c.numOut;
        coders.push_back(std::move(c));
    }
    if (totalOut == 0 || totalIn == 0) Damaged("a folder has no streams");
    // Every output but one feeds another coder's input; the one left over is the folder's result.
    // The early test for a zero total keeps this, and the `- 1` limits below, from wrapping.
    const std::uint64_t numBindPairs = totalOut - 1;
    if (totalIn < numBindPairs + 1) Damaged("a folder's streams do not add up");
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bindPairs;
    for (std::uint64_t i = 0; i < numBindPairs; ++i) {
        const std::uint64_t in = r.Count(totalIn - 1, "a bind pair names no stream");
        const std::uint64_t out = r.Count(totalOut - 1, "a bind pair names no stream");
        bindPairs.emplace_back(in, out);
    }
    const std::uint64_t numPacked = totalIn - numBindPairs;
    // With a single packed stream the file leaves its index out, as it follows from the bind
    // pairs. Otherwise the indexes are read and dropped, only to reach the field behind them.
    if (numPacked > 1)
        for (std::uint64_t i = 0; i < numPacked; ++i) r.Count(totalIn - 1, "bad packed stream");

    RawFolder f;
    f.numOut = static_cast<unsigned>(totalOut);
    for (const Coder& c : coders) {
        // `m` merely receives IsCodec's answer; the folder's method is set further down.
        Method m;
        if (!IsCodec(c.id, m) && !IsX86Filter(c)) Unsupported(CoderName(c.id));
        // From here on each coder has one input and one output, so totalIn and totalOut both equal
        // numCoders. That is why bindPairs has exactly one element in the two-coder case.
        if (c.numIn != 1 || c.numOut != 1) Unsupported(CoderName(c.id));
    }
    if (numCoders == 1) {
        if (!IsCodec(coders[0].id, f.method)) Unsupported(CoderName(coders[0].id));
        f.props = coders[0].props;
    } else if (numCoders == 2) {
        // The filter reads what the coder writes; the coder reads the packed stream. 7-Zip
        // lists the coder first nowadays, older versions the filter; each coder has one input
        // and one output, so coder k's streams have index k on both sides.
        const std::uint64_t filter = IsX86Filter(coders[0]) ? 0 : 1;
        const std::uint64_t codec = 1 - filter;
        // With LZMA listed first and the filter second, filter is 1 and codec is 0, so the pair
        // must read (1, 0): the filter's input takes the codec's output. Two filters or two codecs
        // fail the first two tests.
        if (!IsX86Filter(coders[filter]) || !IsCodec(coders[codec].id, f.method) ||
            f.method == Method::Copy || bindPairs[0].first != filter ||
            bindPairs[0].second != codec)
            Unsupported("a folder layout that 7-Zip does not write for these coders");
        f.bcj = true;
        f.props = coders[codec].props;
    } else {
        Unsupported("a folder layout that 7-Zip does not write for these coders");
    }
    if (f.method == Method::Lzma2 && f.props.size() != 1) Damaged("bad LZMA2 properties");
    if (f.method == Method::Lzma && f.props.size() != 5) Damaged("bad LZMA properties");
    return f;
}

void ReadPackInfo(Reader& r, StreamsInfo& info) {
    info.packPos = r.Number();
    // Each size takes at least one byte, so there cannot be more streams than bytes left.
    const std::uint64_t n = r.Count(r.Remaining(), "too many packed streams");
    // An archive may list zero packed streams and then leave the size field out.
    bool haveSizes = n == 0;
    for (;;) {
        const std::uint8_t id = r.Byte();
        if (id == kEnd) break;
        if (id == kSize) {
            // A repeated size field replaces the earlier one; appending would upset the match with
            // the folders.
            info.packSizes.clear();
            for (std::uint64_t i = 0; i < n; ++i) info.packSizes.push_back(r.Number());
            haveSizes = true;
        } else if (id == kCrc) {
            ReadDigests(r, n);  // the files' own checksums are checked instead
        } else {
            Damaged("unknown field in the packed stream list");
        }
    }
    if (!haveSizes) Damaged("packed streams without sizes");
}

void ReadUnpackInfo(Reader& r, StreamsInfo& info) {
    if (r.Byte() != kFolder) Damaged("folder list expected");
    // A folder's description takes more than one byte, so the bytes left bound the count.
    const std::uint64_t n = r.Count(r.Remaining(), "too many folders");
    if (r.Byte() != 0) Unsupported("folders stored elsewhere");
    for (std::uint64_t i = 0; i < n; ++i) info.folders.push_back(ReadFolder(r));
    if (r.Byte() != kCodersUnpackSize) Damaged("folder sizes expected");
    for (RawFolder& f : info.folders) {
        // With the filter, both outputs have the folder's size: the filter keeps the size.
        for (unsigned k = 0; k < f.numOut; ++k) {
            const std::uint64_t size = r.Number();
            if (k == 0) f.unpackSize = size;
            if (k > 0 && size != f.unpackSize) Damaged("a filter changes the size");
        }
    }
    for (;;) {
        const std::uint8_t id = r.Byte();
        if (id == kEnd) break;
        if (id != kCrc) Damaged("unknown field in the folder list");
        // Folders without a defined checksum get hasCrc false and a crc of 0.
        const Digests d = ReadDigests(r, info.folders.size());
        for (std::size_t i = 0; i < info.folders.size(); ++i) {
            info.folders[i].hasCrc = d.defined[i];
            info.folders[i].crc = d.crc[i];
        }
    }
}

// What holds when the header has no substream section: each folder contains one file, with the
// folder's own size and checksum.
void DefaultSubStreams(StreamsInfo& info) {
    info.numStreams.assign(info.folders.size(), 1);
    info.streamSizes.clear();
    info.streamCrcs = {};
    for (const RawFolder& f : info.folders) {
        info.streamSizes.push_back(f.unpackSize);
        info.streamCrcs.defined.push_back(f.hasCrc);
        info.streamCrcs.crc.push_back(f.crc);
    }
}

// Splits each folder's output into files. The section may leave out the counts, the sizes and the
// checksums, and each has a default: one file per folder, the whole folder as its size, and no
// checksum beyond the folder's own.
void ReadSubStreamsInfo(Reader& r, StreamsInfo& info) {
    info.numStreams.assign(info.folders.size(), 1);
    std::uint8_t id = r.Byte();
    if (id == kNumUnpackStream) {
        std::uint64_t total = 0;
        for (auto& n : info.numStreams) {
            n = r.Count(kMaxEntries, "too many files in a folder");
            total += n;
            // Checked after each addition, so the sum stays far below overflow and the vectors
            // sized from it stay bounded.
            if (total > kMaxEntries) Unsupported("more than a million files");
        }
        id = r.Byte();
    }
    info.streamSizes.clear();
    const bool haveSizes = id == kSize;
    for (std::size_t i = 0; i < info.folders.size(); ++i) {
        const std::uint64_t n = info.numStreams[i];
        // A folder without files has no sizes in the file and adds nothing to streamSizes.
        if (n == 0) continue;
        if (n > 1 && !haveSizes) Damaged("files without sizes");
        std::uint64_t sum = 0;
        if (haveSizes) {
            for (std::uint64_t k = 1; k < n; ++k) {
                const std::uint64_t size = r.Number();
                // `sum` never passes unpackSize, so the subtraction cannot wrap, whereas `sum +
                // size` could overflow.
                if (size > info.folders[i].unpackSize - sum) Damaged("file sizes exceed a folder");
                sum += size;
                info.streamSizes.push_back(size);
            }
        }
        // The last size is not stored but is what remains. A folder of 100 bytes with three files
        // stores 30 and 50, and the third gets 20. A lone file gets the whole folder.
        info.streamSizes.push_back(info.folders[i].unpackSize - sum);
    }
    // `id` still holds kSize, whose values are now used up. Without sizes it already holds the
    // next field's id and must not be overwritten.
    if (haveSizes) id = r.Byte();

    // Streams alone in a folder with a checksum take the folder's; the rest are listed here.
    std::uint64_t unknown = 0;
    // This count has to match the writer's exactly, because it sets how many flags and checksums
    // ReadDigests takes. For folders with 1, 3 and 1 files where only the first has a checksum, it
    // is 4.
    for (std::size_t i = 0; i < info.folders.size(); ++i)
        if (!(info.numStreams[i] == 1 && info.folders[i].hasCrc)) unknown += info.numStreams[i];
    Digests listed;
    // These values stand when no checksum field follows: the files simply have none to check.
    listed.defined.assign(static_cast<std::size_t>(unknown), false);
    listed.crc.assign(static_cast<std::size_t>(unknown), 0);
    while (id != kEnd) {
        if (id != kCrc) Damaged("unknown field in the file list");
        listed = ReadDigests(r, unknown);
        id = r.Byte();
    }
    info.streamCrcs = {};
    // Runs over `listed` only; files that take their folder's checksum do not advance it.
    std::size_t next = 0;
    for (std::size_t i = 0; i < info.folders.size(); ++i) {
        const std::uint64_t n = info.numStreams[i];
        if (n == 1 && info.folders[i].hasCrc) {
            info.streamCrcs.defined.push_back(true);
            info.streamCrcs.crc.push_back(info.folders[i].crc);
            continue;
        }
        for (std::uint64_t k = 0; k < n; ++k, ++next) {
            info.streamCrcs.defined.push_back(listed.defined[next]);
            info.streamCrcs.crc.push_back(listed.crc[next]);
        }
    }
}

// The three sections are optional but must come in this order. Afterwards numStreams has one
// element per folder whether or not the substream section was there.
StreamsInfo ReadStreamsInfo(Reader& r) {
    StreamsInfo info;
    std::uint8_t id = r.Byte();
    if (id == kPackInfo) {
        ReadPackInfo(r, info);
        id = r.Byte();
    }
    if (id == kUnpackInfo) {
        ReadUnpackInfo(r, info);
        id = r.Byte();
    }
    if (id == kSubStreamsInfo) {
        ReadSubStreamsInfo(r, info);
        id = r.Byte();
    } else {
        DefaultSubStreams(info);
    }
    if (id != kEnd) Damaged("unknown field in the stream list");
    // Each folder read here takes exactly one packed stream, in order.
    if (info.packSizes.size() != info.folders.size())
        Damaged("packed streams and folders do not match");
    return info;
}

// Turns the stream lists into folders with their places in the file.
std::vector<Folder> PlaceFolders(const StreamsInfo& info, std::uint64_t packedEnd) {
    std::vector<Folder> folders;
    // `packedEnd` must be at least kStartHeaderSize, or this subtraction wraps. ReadIndex ensures
    // it by adding the header's offset to that size.
    if (info.packPos > packedEnd - kStartHeaderSize) Damaged("packed streams lie outside the file");
    std::uint64_t at = kStartHeaderSize + info.packPos;
    for (std::size_t i = 0; i < info.folders.size(); ++i) {
        const RawFolder& raw = info.folders[i];
        const std::uint64_t size = info.packSizes[i];
        // `at` never passes packedEnd, so the difference cannot wrap. With packPos 0 and sizes 100
        // and 50, the folders lie at 32 and 132, and packedEnd must be at least 182.
        if (size > packedEnd - at) Damaged("packed streams lie outside the file");
        Folder f;
        f.method = raw.method;
        f.bcj = raw.bcj;
        f.props = raw.props;
        f.packOffset = at;
        f.packSize = size;
        f.unpackSize = raw.unpackSize;
        f.hasCrc = raw.hasCrc;
        f.crc = raw.crc;
        folders.push_back(std::move(f));
        at += size;
    }
    return folders;
}

// Expects a code point that is not a surrogate, which ReadNames sees to. U+20AC, for instance,
// takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Names: `count` zero-terminated UTF-16LE strings that fill `r` exactly.
std::vector<std::string> ReadNames(Reader& r, std::uint64_t count) {
    if (r.Remaining() % 2 != 0) Damaged("bad file names");
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string name;
        for (;;) {
            const std::uint8_t* p = r.Take(2);
            std::uint32_t unit = p[0] | static_cast<std::uint32_t>(p[1]) << 8;
            if (unit == 0) break;
            // A low surrogate is valid only as the second half of a pair, and those are consumed
            // below.
            if (unit >= 0xDC00 && unit < 0xE000) Damaged("a file name is not valid UTF-16");
            if (unit >= 0xD800 && unit < 0xDC00) {
                const std::uint8_t* q = r.Take(2);
                const std::uint32_t low = q[0] | static_cast<std::uint32_t>(q[1]) << 8;
                if (low < 0xDC00 || low >= 0xE000) Damaged("a file name is not valid UTF-16");
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            AppendUtf8(name, unit);
        }
        names.push_back(std::move(name));
    }
    if (r.Remaining() != 0) Damaged("bad file names");
    return names;
}

// First collects the per-file properties, each in a vector of its own, then walks the files once
// and joins them with the streams. index.folders must already be filled, in the same order as
// streams.folders, because each file with data is recorded in its folder. Names are stored as
// converted, without a call to NormaliseName.
void ReadFilesInfo(Reader& r, Index& index, const StreamsInfo& streams) {
    const std::uint64_t numFiles = r.Number();
    if (numFiles > kMaxEntries) Unsupported("more than a million files");
    // Each name takes a character and its terminator at least, two bytes each.
    if (numFiles > r.Remaining() / 4) Damaged("more files than the header can name");
    std::vector<bool> emptyStream(static_cast<std::size_t>(numFiles), false);
    std::vector<bool> emptyFile;
    std::uint64_t numEmpty = 0;
    std::optional<std::vector<std::string>> names;
    std::vector<bool> mtimeDefined;
    std::vector<std::uint64_t> mtimes;
    std::vector<bool> attribDefined;
    std::vector<std::uint32_t> attribs;
    for (;;) {
        const std::uint8_t type = r.Byte();
        if (type == kEnd) break;
        const std::uint64_t size = r.Count(r.Remaining(), "the header ends early");
        // Each property is read within its own declared size, so an unused type is skipped whole
        // and one property cannot read into the next.
        Reader sub = r.Sub(size);
        switch (type) {
            case kEmptyStream:
                // Must come before the two properties below, whose bit vectors have one bit per
                // empty stream, not per file. Older emptyFile flags are dropped because their
                // number may no longer fit.
                emptyStream = ReadBits(sub, numFiles);
                numEmpty = 0;
                for (bool b : emptyStream) numEmpty += b;
                emptyFile.clear();
                break;
            case kEmptyFile:
                emptyFile = ReadBits(sub, numEmpty);
                break;
            case kAnti:
                for (bool b : ReadBits(sub, numEmpty))
                    if (b) Unsupported("deletion entries");
                break;
            case kName:
                if (sub.Byte() != 0) Unsupported("names stored elsewhere");
                names = ReadNames(sub, numFiles);
                break;
            case kMTime:
                // The 1 stands for the byte between the flags and the values, which is read next.
                mtimeDefined = ReadDefinedValues(sub, numFiles, 8, 1);
                if (sub.Byte() != 0) Unsupported("times stored elsewhere");
                mtimes.assign(mtimeDefined.size(), 0);
                for (std::size_t i = 0; i < mtimes.size(); ++i)
                    if (mtimeDefined[i]) mtimes[i] = sub.UInt64();
                break;
            case kWinAttributes:
                attribDefined = ReadDefinedValues(sub, numFiles, 4, 1);
                if (sub.Byte() != 0) Unsupported("attributes stored elsewhere");
                attribs.assign(attribDefined.size(), 0);
                for (std::size_t i = 0; i < attribs.size(); ++i)
                    if (attribDefined[i]) attribs[i] = sub.UInt32();
                break;
            default:  // creation and access times, comments, padding: not used
                break;
        }
    }
    if (numFiles > 0 && !names) Damaged("files without names");
    // Without the property, every entry that has no stream counts as a directory.
    if (emptyFile.empty()) emptyFile.assign(static_cast<std::size_t>(numEmpty), false);

    std::uint64_t totalStreams = 0;
    for (std::uint64_t n : streams.numStreams) totalStreams += n;
    // numEmpty counts set bits among numFiles, so the subtraction cannot wrap. The walk below
    // relies on this equality: it guarantees a stream for each file with data, and so keeps
    // `folder` and `stream` within their vectors.
    if (numFiles - numEmpty != totalStreams) Damaged("files and streams do not match");

    // Streams are handed to the files with data in order, folder by folder.
    std::size_t folder = 0;
    std::uint64_t inFolder = 0;
    std::uint64_t folderOffset = 0;
    std::size_t stream = 0;
    std::size_t emptyIndex = 0;
    index.entries.reserve(static_cast<std::size_t>(numFiles));
    for (std::size_t i = 0; i < numFiles; ++i) {
        Entry e;
        e.name = std::move((*names)[i]);
        // The vector is empty when the property was absent, hence the test of its size.
        if (i < mtimeDefined.size() && mtimeDefined[i]) {
            e.hasMtime = true;
            e.mtime = mtimes[i];
        }
        if (i < attribDefined.size() && attribDefined[i]) {
            e.hasAttributes = true;
            e.attributes = attribs[i];
        }
        if (emptyStream[i]) {
            // emptyIndex advances only on entries without a stream. If files 1 and 3 of four are
            // empty, emptyFile[0] belongs to file 1 and emptyFile[1] to file 3.
            e.directory = !emptyFile[emptyIndex++];
        } else {
            // A loop and not a single step, because folders may hold no files. With numStreams {2,
            // 0, 1}, the third file with data passes over folder 1 and lands in folder 2.
            while (inFolder == streams.numStreams[folder]) {
                ++folder;
                inFolder = 0;
                folderOffset = 0;
            }
            e.hasStream = true;
            e.size = streams.streamSizes[stream];
            e.hasCrc = streams.streamCrcs.defined[stream];
            e.crc = streams.streamCrcs.crc[stream];
            e.folder = static_cast<std::uint32_t>(folder);
            // Counts unpacked bytes from the start of the folder's output, not a position in the
            // file.
            e.folderOffset = folderOffset;
            index.folders[folder].files.push_back(static_cast<std::uint32_t>(i));
            folderOffset += e.size;
            ++inFolder;
            ++stream;
        }
        index.entries.push_back(std::move(e));
    }
}

// Unpacks an end header stored packed: its stream list names one folder holding the header.
std::vector<std::uint8_t> UnpackHeader(const ByteSource& source, const std::uint8_t* data,
                                       std::size_t size, std::uint64_t packedEnd,
                                       const std::atomic<bool>* stop) {
    Reader r(data, size);
    r.Byte();  // kEncodedHeader
    const StreamsInfo info = ReadStreamsInfo(r);
    if (info.folders.size() != 1) Damaged("a packed header without exactly one folder");
    const Folder folder = PlaceFolders(info, packedEnd)[0];
    if (folder.unpackSize > kMaxHeaderSize) Unsupported("an end header over 64 MiB");
    // ReadIndex looks at the first byte of the result without testing its length.
    if (folder.unpackSize == 0) Damaged("an empty packed header");
    // Grown as the bytes come: a few packed bytes may claim the whole limit.
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(folder.unpackSize, 1u << 20)));
    // The run spans the whole folder, so the header is decoded from start to end in one go.
    DecodeRun run;
    run.packOffset = folder.packOffset;
    run.packSize = folder.packSize;
    run.unpackSize = folder.unpackSize;
    DecodeRunTo(
        source, folder, run,
        [&](const std::uint8_t* p, std::size_t n) { out.insert(out.end(), p, p + n); }, stop);
    if (folder.hasCrc && CCrc32::Compute(out.data(), out.size()) != folder.crc)
        Damaged("bad end header checksum");
    return out;
}

}  // namespace

// Expects a plain header, already unpacked. `packedEnd` is the file offset that the packed streams
// may not pass. The sections must come in the order tested here, and the files last, since they
// draw on the streams and folders read before them.
Index ParseHeader(const std::uint8_t* data, std::size_t size, std::uint64_t packedEnd) {
    Reader r(data, size);
    if (r.Byte() != kHeader) Damaged("end header expected");
    Index index;
    StreamsInfo streams;
    std::uint8_t id = r.Byte();
    if (id == kArchiveProperties) {
        for (;;) {
            if (r.Byte() == 0) break;
            // Archive properties are skipped unread: each is a type, a size and that many bytes,
            // until a type of 0.
            r.Take(r.Count(r.Remaining(), "the header ends early"));
        }
        id = r.Byte();
    }
    if (id == kAdditionalStreamsInfo) Unsupported("additional header streams");
    if (id == kMainStreamsInfo) {
        streams = ReadStreamsInfo(r);
        index.folders = PlaceFolders(streams, packedEnd);
        id = r.Byte();
    }
    if (id == kFilesInfo) {
        ReadFilesInfo(r, index, streams);
        id = r.Byte();
    } else if (!streams.folders.empty()) {
        // Folders whose contents no file claims are refused.
        Damaged("streams without files");
    }
    if (id != kEnd) Damaged("unknown field in the end header");
    return index;
}

Index ReadIndex(const ByteSource& source, const std::atomic<bool>* stop) {
    const std::uint64_t fileSize = source.Size();
    if (fileSize < kStartHeaderSize) Damaged("too short for a 7z archive");
    std::uint8_t start[kStartHeaderSize];
    source.ReadAt(0, start, sizeof start);
    for (int i = 0; i < 6; ++i)
        if (start[i] != kSignature[i]) throw ExtractError("not a 7z archive");
    if (start[6] != 0) Unsupported("a newer 7z format version");
    // The checksum in bytes 8 to 11 covers the 20 bytes behind it: offset, size and checksum of
    // the end header. They are used only after it matches.
    if (CCrc32::Compute(start + 12, 20) != Le32(start + 8)) Damaged("bad start header checksum");
    const std::uint64_t nextOffset = Le64(start + 12);
    const std::uint64_t nextSize = Le64(start + 20);
    const std::uint32_t nextCrc = Le32(start + 28);
    if (nextSize == 0) {  // an archive of nothing
        if (nextOffset != 0 && nextOffset > fileSize - kStartHeaderSize)
            Damaged("the end header lies outside the file");
        return Index{};
    }
    // The order of the two tests matters: the first keeps the subtraction in the second from
    // wrapping.
    if (nextOffset > fileSize - kStartHeaderSize ||
        nextSize > fileSize - kStartHeaderSize - nextOffset)
        throw ExtractError("the archive is truncated");
    // Comes before the buffer is allocated, as nextSize sets its size.
    if (nextSize > kMaxHeaderSize) Unsupported("an end header over 64 MiB");
    const std::uint64_t packedEnd = kStartHeaderSize + nextOffset;
    std::vector<std::uint8_t> header(static_cast<std::size_t>(nextSize));
    source.ReadAt(packedEnd, header.data(), header.size());
    if (CCrc32::Compute(header.data(), header.size()) != nextCrc)
        Damaged("bad end header checksum");
    // Each round either parses a plain header or unpacks one layer. A header packed up to three
    // times is accepted; after a fourth unpacking the loop ends and the archive is refused, so
    // headers nested in headers cannot go on without end.
    for (int level = 0; level < kMaxHeaderNesting; ++level) {
        if (header[0] == kHeader) return ParseHeader(header.data(), header.size(), packedEnd);
        if (header[0] != kEncodedHeader) Damaged("end header expected");
        header = UnpackHeader(source, header.data(), header.size(), packedEnd, stop);
    }
    Damaged("end header packed too many times");
}

}  // namespace sevenzip
