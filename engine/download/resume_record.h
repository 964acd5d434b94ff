// What identifies a partial download, kept beside it: the address it came from, the whole
// file's size, and the server's validator (ETag or Last-Modified) for If-Range.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct ResumeRecord {
    std::string url;
    std::uint64_t size = 0;
    std::string etag;
    std::string lastModified;

    // The If-Range value: the ETag when it is a strong one, else Last-Modified, else nothing.
    std::string Validator() const;
};

// Reads a record; nothing when it is missing or unreadable.
std::optional<ResumeRecord> ReadResumeRecord(const std::filesystem::path& path);

// Writes the record whole: beside its place first, then renamed over it. Answers false when it
// could not be written (the download then goes on, without a record to resume from).
bool WriteResumeRecord(const std::filesystem::path& path, const ResumeRecord& record);
