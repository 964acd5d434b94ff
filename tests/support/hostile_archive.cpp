/*
 * Builds 7z files for tests in two ways. WriteRaw7z hands each entry to libarchive, which lays out
 * the archive itself. WriteHand7z assembles the bytes directly: it first gathers the contents,
 * sizes and CRCs, then builds the header from them, and last the fixed-size start block. That
 * order is forced, since the start block holds the length and CRC of the finished header. The
 * small Put functions append encoded values to a string that the caller owns.
 */
#include "hostile_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <stdexcept>

#include "files/crc32.h"

void WriteRaw7z(const std::filesystem::path& path, const std::vector<RawEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
#ifdef _WIN32
    if (archive_write_open_filename_w(a, path.c_str()) != ARCHIVE_OK)
#else
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
#endif
        throw std::runtime_error("cannot create " + path.string());
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        // A link target decides the kind of entry: when it is set, `content` is ignored and no
        // data is written.
        if (!e.linkTarget.empty()) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.linkTarget.c_str());
            archive_entry_set_perm(entry, 0777);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size has to be known before archive_write_header.
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        }
        archive_write_header(a, entry);
        if (e.linkTarget.empty()) archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // libarchive writes the 7z header on close, so the archive is complete only after this call.
    archive_write_close(a);
    archive_write_free(a);
}

namespace {

// The 7z variable-length number: as many leading 1 bits in the first byte as bytes follow.
void PutNumber(std::string& out, std::uint64_t v) {
    // Each further byte adds 7 bits of room. For 300, one extra byte is enough (300 is at least
    // 128 but below 16384), so the output is 0x81 0x2C: the marker bit 0x80 with the high part 1,
    // then the low byte.
    int extra = 0;
    while (extra < 8 && v >= (std::uint64_t{1} << (7 * (extra + 1)))) ++extra;
    // With 8 extra bytes the first byte is all marker (0xFF) and carries no value bits; shifting a
    // 64-bit value by 64 would be undefined.
    const unsigned high = extra < 8 ? static_cast<unsigned>(v >> (8 * extra)) : 0;
    out += static_cast<char>(((0xFF00u >> extra) & 0xFF) | high);
    for (int i = 0; i < extra; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutLittle(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Packs the flags with the first one in the top bit and pads the last byte with zeros: {true,
// false, true} gives the single byte 0xA0.
std::string BitVector(const std::vector<bool>& bits) {
    std::string out((bits.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
    return out;
}

// The length comes before the body, so a reader can step over a property.
void PutProperty(std::string& out, char id, const std::string& body) {
    out += id;
    PutNumber(out, body.size());
    out += body;
}

// UTF-8 to UTF-16LE with a terminating zero; bytes that are no valid UTF-8 pass as themselves.
std::string Utf16Name(const std::string& name) {
    std::string out;
    auto put = [&](std::uint32_t unit) { PutLittle(out, unit, 2); };
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        std::uint32_t cp = c;
        int len = 1;
        // The bounds checks keep the lookahead inside `name`.
        if (c >= 0xF0 && i + 3 < name.size()) {
            cp = ((c & 0x07u) << 18) | ((name[i + 1] & 0x3Fu) << 12) |
                 ((name[i + 2] & 0x3Fu) << 6) | (name[i + 3] & 0x3Fu);
            len = 4;
        } else if (c >= 0xE0 && i + 2 < name.size()) {
            cp = ((c & 0x0Fu) << 12) | ((name[i + 1] & 0x3Fu) << 6) | (name[i + 2] & 0x3Fu);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < name.size()) {
            cp = ((c & 0x1Fu) << 6) | (name[i + 1] & 0x3Fu);
            len = 2;
        }
        i += len;
        // Above 0xFFFF a surrogate pair is needed: U+1F600 leaves 0xF600 after the subtraction and
        // becomes 0xD83D 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 | (cp >> 10));
            put(0xDC00 | (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    put(0);
    return out;
}

}  // namespace

void WriteHand7z(const std::filesystem::path& path, const std::vector<HandEntry>& entries) {
    std::string packed;
    std::vector<std::uint64_t> sizes;
    std::vector<std::uint32_t> crcs;
    // emptyStream has a bit for every entry, emptyFile only for the entries without data, as the
    // format expects.
    std::vector<bool> emptyStream, emptyFile;
    bool anyEmpty = false;
    for (const auto& e : entries) {
        const bool hasData = !e.content.empty();
        emptyStream.push_back(!hasData);
        if (hasData) {
            packed += e.content;
            // Only the announced size can differ; the packed bytes and the CRC follow the real
            // content.
            sizes.push_back(e.declaredSize.value_or(e.content.size()));
            crcs.push_back(CCrc32::Compute(e.content.data(), e.content.size()));
        } else {
            anyEmpty = true;
            emptyFile.push_back(!e.folder);
        }
    }

    std::string header;
    header += '\x01';  // Header
    // With no data at all the whole streams section is left out.
    if (!sizes.empty()) {
        std::uint64_t total = 0;
        // The total adds up the announced sizes, while the packed size further down is the real
        // byte count; a false declaredSize makes the two differ.
        for (auto s : sizes) total += s;
        header += '\x04';  // MainStreamsInfo
        header += '\x06';  // PackInfo
        PutNumber(header, 0);
        PutNumber(header, 1);
        header += '\x09';
        PutNumber(header, packed.size());
        header += '\x00';
        header += '\x07';  // UnpackInfo
        header += '\x0B';
        PutNumber(header, 1);  // one folder
        header += '\x00';      // not external
        PutNumber(header, 1);  // one coder
        header += '\x01';      // id of one byte, simple coder
        header += '\x00';      // Copy
        header += '\x0C';
        PutNumber(header, total);
        header += '\x00';
        header += '\x08';  // SubStreamsInfo
        header += '\x0D';
        PutNumber(header, sizes.size());
        // The last size is not stored, because a reader gets it by subtracting the others from the
        // total: for 5, 7 and 9 the header holds 21, then 5 and 7. A single entry's size shows
        // only in the total.
        if (sizes.size() > 1) {
            header += '\x09';
            for (std::size_t i = 0; i + 1 < sizes.size(); ++i) PutNumber(header, sizes[i]);
        }
        header += '\x0A';
        header += '\x01';  // all defined
        for (auto crc : crcs) PutLittle(header, crc, 4);
        header += '\x00';
        header += '\x00';
    }
    header += '\x05';  // FilesInfo
    PutNumber(header, entries.size());
    if (anyEmpty) {
        // For a file with data, a folder and an empty file, the first vector is 0x60 (bits 0, 1,
        // 1) and the second 0x40 (bits 0, 1).
        PutProperty(header, '\x0E', BitVector(emptyStream));
        PutProperty(header, '\x0F', BitVector(emptyFile));
    }
    std::string names(1, '\0');  // not external
    for (const auto& e : entries) names += Utf16Name(e.name);
    PutProperty(header, '\x11', names);
    std::vector<bool> hasAttributes;
    bool anyAttributes = false, allAttributes = true;
    for (const auto& e : entries) {
        hasAttributes.push_back(e.attributes.has_value());
        anyAttributes = anyAttributes || e.attributes;
        allAttributes = allAttributes && e.attributes;
    }
    if (anyAttributes) {
        // A leading 1 says that every entry has attributes; otherwise 0 and a bit vector tell
        // which do, and only those words follow.
        std::string body = allAttributes ? std::string(1, '\x01') : '\0' + BitVector(hasAttributes);
        body += '\0';  // not external
        for (const auto& e : entries)
            if (e.attributes) PutLittle(body, *e.attributes, 4);
        PutProperty(header, '\x15', body);
    }
    // The first zero ends the list of file properties, the second the header.
    header += '\x00';
    header += '\x00';

    std::string start;
    // The header's offset counts from the end of the 32-byte start block, so it equals the packed
    // size.
    PutLittle(start, packed.size(), 8);
    PutLittle(start, header.size(), 8);
    PutLittle(start, CCrc32::Compute(header.data(), header.size()), 4);
    // The explicit length 6 takes just the signature; the two bytes after it are the format
    // version.
    std::string file = std::string("7z\xBC\xAF\x27\x1C", 6) + '\x00' + '\x04';
    PutLittle(file, CCrc32::Compute(start.data(), start.size()), 4);
    file += start + packed + header;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}
