/*
 * Writes a manifest as lines of text and reads such text back under strict checks. The parser
 * takes three fixed lines first, then records whose meaning depends on their order: a piece or
 * delta line belongs to the file line last seen. Each file's size and the piece size fix how many
 * piece lines must follow, which is checked when the next entry starts and again at the end. The
 * result is built aside and handed over only when the whole text holds, so a failed parse leaves
 * the caller's manifest as it was.
 */
#include "delivery/manifest.h"

#include <charconv>
#include <cstdio>
#include <map>

#include "delivery/hash_text.h"
#include "files/entry_names.h"

namespace {

constexpr const char* kTag = "zorv-manifest-1";
constexpr std::size_t kMaxEntries = 1u << 20;
constexpr std::size_t kMaxDeltas = 8;
// This bound also keeps the rounding up to whole pieces in ParseManifest far from overflowing 64
// bits.
constexpr std::uint64_t kMaxFileSize = 1ull << 44;

// Keeps spaces and line ends out of the written path, since both separate fields or records: "a
// b%" becomes "a%20b%25". Bytes from 0x80 up pass through unchanged, so UTF-8 names stay readable.
std::string EscapePath(const std::string& path) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (c <= ' ' || c == 0x7F || c == '%') {
            out.push_back('%');
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

bool UnescapePath(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must be there: in "%4" the second would stand at index 2, which is already
        // the size.
        if (i + 2 >= text.size()) return false;
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        // from_chars stops without an error at the first character it cannot use, so "%4g" is
        // caught only by comparing where it ended.
        if (ec != std::errc() || end != text.data() + i + 3) return false;
        out.push_back(static_cast<char>(value));
        i += 2;
    }
    return true;
}

// Splits a line at single spaces into at most `count` words; the last keeps the rest.
std::vector<std::string_view> Words(std::string_view line, std::size_t count) {
    // The words are views into the line and live no longer than its text. Two spaces in a row give
    // an empty word, which the number, mode and hash checks then refuse.
    std::vector<std::string_view> words;
    while (words.size() + 1 < count) {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) break;
        words.push_back(line.substr(0, space));
        line.remove_prefix(space + 1);
    }
    words.push_back(line);
    return words;
}

template <typename T>
bool Number(std::string_view text, T& value, int base = 10) {
    // Leading zeros are refused in decimal, so that a number has one spelling: "0" and "10" pass,
    // "010" does not. A value too large for T fails as well.
    if (text.empty() || (text.size() > 1 && text[0] == '0' && base == 10)) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

bool Mode(std::string_view text, mode_t& mode) {
    unsigned value = 0;
    if (text.empty() || text.size() > 4) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 8);
    if (ec != std::errc() || end != text.data() + text.size() || value > 07777) return false;
    mode = static_cast<mode_t>(value);
    return true;
}

}  // namespace

std::uint64_t ManifestEntry::ObjectSize() const {
    std::uint64_t total = 0;
    for (const ManifestPiece& p : pieces) total += p.packed;
    return total;
}

// The frames lie back to back: with frames of 100, 250 and 80 bytes, piece 2 starts at 350. An
// index past the end gives the size of the whole object.
std::uint64_t ManifestEntry::PieceOffset(std::size_t index) const {
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < index && i < pieces.size(); ++i) offset += pieces[i].packed;
    return offset;
}

// Walks all entries until one matches exactly. The pointer leads into `entries`, so it holds only
// while that vector is not changed.
const ManifestEntry* Manifest::Find(std::string_view path) const {
    for (const ManifestEntry& e : entries)
        if (e.path == path) return &e;
    return nullptr;
}

std::string FormatManifest(const Manifest& manifest) {
    std::string out = std::string(kTag) + "\nversion " + std::to_string(manifest.version) +
                      "\npiece-size " + std::to_string(manifest.pieceSize) + "\n";
    char mode[8];
    for (const ManifestEntry& e : manifest.entries) {
        // The mask leaves at most four octal digits, which fit the buffer with their end.
        std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(e.mode & 07777));
        if (e.folder) {
            out += std::string("d ") + mode + " " + EscapePath(e.path) + "\n";
            continue;
        }
        out += std::string(e.playerFile ? "u " : "f ") + mode + " " + std::to_string(e.size) + " " +
               HashText(e.hash) + " " + EscapePath(e.path) + "\n";
        for (const ManifestPiece& p : e.pieces)
            out += "p " + HashText(p.hash) + " " + std::to_string(p.packed) + "\n";
        for (const ManifestDelta& d : e.deltas)
            out += "x " + HashText(d.from) + " " + std::to_string(d.size) + "\n";
    }
    return out;
}

bool ParseManifest(std::string_view text, Manifest& manifest, std::string& why) {
    Manifest parsed;
    std::size_t lineNumber = 0;
    auto fail = [&](const std::string& reason) {
        why = "line " + std::to_string(lineNumber) + ": " + reason;
        return false;
    };
    if (text.size() > kMaxManifestBytes) return fail("the manifest is too large");
    EntrySetChecker names;
    // Holds for the last entry in `parsed` only, so closeFile must run before the next entry is
    // added and sets a new count.
    std::size_t expectedPieces = 0;
    auto closeFile = [&]() {
        if (parsed.entries.empty() || parsed.entries.back().folder) return true;
        return parsed.entries.back().pieces.size() == expectedPieces;
    };
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        // Every line needs its line end, so a text cut off inside a line is refused even if the
        // rest of that line would read well.
        if (end == std::string_view::npos) return fail("the last line has no end");
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (lineNumber == 1) {
            if (line != kTag) return fail("not a manifest");
            continue;
        }
        if (lineNumber == 2) {
            const auto w = Words(line, 2);
            if (w.size() != 2 || w[0] != "version" || !Number(w[1], parsed.version) ||
                parsed.version < 1)
                return fail("no version");
            continue;
        }
        // A power of two from 4096 to 67108864. Being above zero, it can serve as the divisor when
        // pieces are counted below.
        if (lineNumber == 3) {
            const auto w = Words(line, 2);
            if (w.size() != 2 || w[0] != "piece-size" || !Number(w[1], parsed.pieceSize) ||
                parsed.pieceSize < (1u << 12) || parsed.pieceSize > (1u << 26) ||
                (parsed.pieceSize & (parsed.pieceSize - 1)) != 0)
                return fail("no piece size");
            continue;
        }
        // Makes sure of two characters, which the reads of `line[0]` and `line[1]` and the cuts at
        // 2 below rely on.
        if (line.size() < 2 || line[1] != ' ') return fail("an unknown record");
        const char kind = line[0];
        if (kind == 'd' || kind == 'f' || kind == 'u') {
            if (!closeFile()) return fail("a file without all its pieces");
            if (parsed.entries.size() >= kMaxEntries) return fail("too many entries");
            ManifestEntry entry;
            entry.folder = kind == 'd';
            entry.playerFile = kind == 'u';
            const auto w = Words(line.substr(2), entry.folder ? 2 : 4);
            if (w.size() != (entry.folder ? 2u : 4u) || !Mode(w[0], entry.mode))
                return fail("a malformed entry");
            if (!entry.folder) {
                if ((w[1] != "0" && !Number(w[1], entry.size)) || entry.size > kMaxFileSize ||
                    !ParseHashText(w[2], entry.hash))
                    return fail("a malformed file entry");
            }
            std::string raw, why2;
            if (!UnescapePath(w.back(), raw)) return fail("a malformed path");
            // A path that would need normalising is refused, not corrected, so the path kept is
            // exactly the one the manifest spells.
            if (!NormaliseEntryName(raw, entry.path, why2) || entry.path != raw)
                return fail("path \"" + raw +
                            "\": " + (why2.empty() ? "not in normal form" : why2));
            if (!names.Add(entry.path, entry.folder, why2))
                return fail("path \"" + raw + "\": " + why2);
            // Rounded up to whole pieces: 10000 bytes in pieces of 4096 need 3 piece lines, and an
            // empty file needs none.
            expectedPieces = entry.folder
                                 ? 0
                                 : static_cast<std::size_t>((entry.size + parsed.pieceSize - 1) /
                                                            parsed.pieceSize);
            parsed.entries.push_back(std::move(entry));
            continue;
        }
        // An entry line must come first, or there would be no last entry to add to.
        if (parsed.entries.empty() || parsed.entries.back().folder)
            return fail("a piece or delta outside a file");
        ManifestEntry& file = parsed.entries.back();
        const auto w = Words(line.substr(2), 2);
        ContentHash hash{};
        std::uint64_t size = 0;
        if (w.size() != 2 || !ParseHashText(w[0], hash) || !Number(w[1], size))
            return fail("a malformed piece or delta");
        if (kind == 'p') {
            // Too many pieces are refused at once, before they are stored; too few show only in
            // closeFile.
            if (file.pieces.size() >= expectedPieces)
                return fail("more pieces than the file holds");
            // A frame of one piece is never much larger than the piece.
            if (size > parsed.pieceSize + (parsed.pieceSize >> 7) + 1024)
                return fail("a piece's frame is too large");
            file.pieces.push_back({hash, size});
        } else if (kind == 'x') {
            if (file.deltas.size() >= kMaxDeltas) return fail("too many deltas");
            // The bound grows with the file: for one of 1048576 bytes it is 1048576 + 8192 +
            // 1048576 = 2105344.
            if (size > file.size + (file.size >> 7) + (1u << 20)) return fail("a delta too large");
            file.deltas.push_back({hash, size});
        } else {
            return fail("an unknown record");
        }
    }
    // The three fixed lines alone are enough: a manifest without entries is accepted.
    if (lineNumber < 3) return fail("the manifest ends early");
    // No further entry line follows the last file, so its pieces are counted here.
    if (!closeFile()) return fail("a file without all its pieces");
    manifest = std::move(parsed);
    return true;
}
