// One list as the launcher reads it: its text (decoded as the launcher decodes it), the quote
// table made by the engine's IndexQuotes, and the fields GetQuotedField takes out of it. Unlike
// the launcher's fixed tables this one holds every quote, so that too many records show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ListText {
public:
    static ListText Server(const std::string& bytes);     // svl.evp: UTF-8, 4 fields a record
    static ListText FileCheck(const std::string& bytes);  // ipl.evp: bytes, 3 fields a record
    static ListText Version(const std::string& bytes);    // vsl.evp: bytes, 1 field a record

    const std::string& FileName() const { return fileName_; }
    int FieldsPerRecord() const { return fields_; }
    int Quotes() const { return static_cast<int>(table_.size()); }
    // Records whose quotes are all there, the ones beyond the launcher's limit included.
    int Records() const { return Quotes() / (2 * fields_); }
    int MaxRecords() const { return maxRecords_; }
    // Field `field` (0-based) of record `record` (0-based): UTF-8 for the server list, the bytes
    // for the other two.
    std::string Field(int record, int field) const;

    // What keeps the launcher from reading the list as written, one line each: text it stops
    // reading early, a record whose quotes do not add up, more records than it reads.
    std::vector<std::string> Problems() const;

private:
    ListText(std::string fileName, std::string recordNoun, int fields, int maxRecords)
        : fileName_(std::move(fileName)),
          recordNoun_(std::move(recordNoun)),
          fields_(fields),
          maxRecords_(maxRecords) {}
    void Index();

    std::string fileName_;
    std::string recordNoun_;  // "servers", "file checks", "versions"
    int fields_;
    int maxRecords_;
    bool wide_ = false;
    std::u16string wideText_;  // server list
    std::string byteText_;     // the other two
    std::vector<std::int32_t> table_;
    std::vector<std::string> textProblems_;
};
