/*
 * Turns the bytes of a list into text, a table of quote positions and a collection of text
 * problems. The three factories differ in decoding and in the number of fields per record, and
 * each ends with Index, which Field and Problems depend on. Records are found purely by counting
 * quotes, two to a field, so one stray quote shifts every field after it; Problems reports such a
 * remainder.
 */
#include "list_text.h"

#include <algorithm>

#include "base/utf8_text.h"
#include "lists/quoted_fields.h"
#include "site_layout.h"

namespace {

// The bytes as the launcher's text-mode read delivers them: CR LF as LF, up to a byte 0x1A.
std::string TextModeBytes(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0x1A) break;
        // Only the CR of a pair is dropped, and its LF is copied on the next turn: "a\r\nb"
        // becomes "a\nb", while a lone CR stays.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out.push_back(bytes[i]);
    }
    return out;
}

}  // namespace

ListText ListText::Server(const std::string& bytes) {
    ListText list("svl.evp", "servers", 4, kMaxServers);
    list.wide_ = true;
    list.wideText_ = DecodeUtf8Text(bytes);
    const std::size_t end = bytes.find('\x1A');
    if (end != std::string::npos)
        list.textProblems_.push_back("a byte 0x1A at offset " + std::to_string(end) +
                                     " ends the list there for the launcher");
    const std::string expected = TextModeBytes(bytes);
    const std::string read = ToUtf8(list.wideText_);
    // The decoded text is turned back into UTF-8 and compared with what a text-mode read would
    // deliver; the first difference marks how far the decoding got. Ending at a byte 0x1A is no
    // difference here, since the expected text stops there too, and it has its own message above.
    if (read != expected) {
        const auto stop = std::mismatch(read.begin(), read.end(), expected.begin(), expected.end());
        list.textProblems_.push_back(
            "the text is not valid UTF-8 after its first " +
            std::to_string(stop.second - expected.begin()) +
            " bytes (line breaks counted as one): the launcher reads nothing beyond");
    }
    list.Index();
    return list;
}

ListText ListText::FileCheck(const std::string& bytes) {
    ListText list("ipl.evp", "file checks", 3, kMaxFileChecks);
    // Without a NUL, find gives npos and substr keeps everything, so a shorter result is the sign
    // that a NUL cut the text.
    list.byteText_ = bytes.substr(0, bytes.find('\0'));
    if (list.byteText_.size() != bytes.size())
        list.textProblems_.push_back("a NUL byte at offset " +
                                     std::to_string(list.byteText_.size()) +
                                     " ends the list there for the launcher");
    list.Index();
    return list;
}

ListText ListText::Version(const std::string& bytes) {
    ListText list("vsl.evp", "versions", 1, kMaxVersions);
    list.byteText_ = bytes.substr(0, bytes.find('\0'));
    if (list.byteText_.size() != bytes.size())
        list.textProblems_.push_back("a NUL byte at offset " +
                                     std::to_string(list.byteText_.size()) +
                                     " ends the list there for the launcher");
    list.Index();
    return list;
}

void ListText::Index() {
    const std::size_t quotes = wide_ ? std::count(wideText_.begin(), wideText_.end(), u'"')
                                     : std::count(byteText_.begin(), byteText_.end(), '"');
    // One entry per counted quote, so no quote lacks a place. Entries start as kNoQuote, the value
    // Problems looks for later.
    table_.assign(quotes, kNoQuote);
    if (wide_)
        IndexQuotes(wideText_, table_);
    else
        IndexQuotes(byteText_, table_);
}

std::string ListText::Field(int record, int field) const {
    // Index of the field's opening quote. With 4 fields a record spans 8 quotes, so record 2,
    // field 1 starts at 2 * 8 + 2 = 18.
    const int first = record * 2 * fields_ + 2 * field;
    if (wide_) {
        std::u16string out;
        GetQuotedField(wideText_, table_, first, out);
        return ToUtf8(out);
    }
    std::string out;
    GetQuotedField(byteText_, table_, first, out);
    return out;
}

std::vector<std::string> ListText::Problems() const {
    std::vector<std::string> out = textProblems_;
    const int perRecord = 2 * fields_;
    // With 4 fields and 19 quotes, 3 are left over after two full records, and the message names
    // record 3.
    const int extra = Quotes() % perRecord;
    if (extra != 0) {
        if (fields_ == 1)
            out.push_back("an odd number of quotes (" + std::to_string(Quotes()) +
                          "): the last one opens a version that never closes, and a field "
                          "cannot hold a quote");
        else
            out.push_back("record " + std::to_string(Records() + 1) + " has " +
                          std::to_string(extra) + " of its " + std::to_string(perRecord) +
                          " quotes: a field holds a quote, or one is missing, so the fields "
                          "do not line up");
    }
    // Rounded up, unlike Records(), so that an incomplete last record counts towards the limit: 19
    // quotes at 8 a record make 3.
    const int records = (Quotes() + perRecord - 1) / perRecord;
    if (records > maxRecords_)
        out.push_back(std::to_string(records) + " " + recordNoun_ +
                      ": the launcher reads only the first " + std::to_string(maxRecords_));
    for (int i = 0; i < Quotes(); ++i)
        if (table_[i] == kNoQuote)
            out.push_back(
                "a quote stands at position 9999, which the launcher takes for an "
                "empty table entry; make the list shorter");
    return out;
}
