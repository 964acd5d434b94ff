/*
 * Stores what is needed to continue a partial download as short text: a fixed first line, then one
 * key and its value on each line. WriteResumeRecord goes through a temporary file and a rename,
 * and ReadResumeRecord answers nothing unless the first line, a url and a size are there. Keys it
 * does not know are skipped.
 */
#include "download/resume_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

namespace {
constexpr const char* kMagic = "zorv-resume 1";

// A line break inside a value would start a line of its own and could pass for another key. The
// length 3 makes the zero byte part of the set.
bool Clean(const std::string& value) {
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}
}  // namespace

// A weak tag (W/) does not promise identical bytes, so the Last-Modified value is used instead.
// The answer is empty when neither is known.
std::string ResumeRecord::Validator() const {
    if (!etag.empty() && etag.rfind("W/", 0) != 0) return etag;
    return lastModified;
}

std::optional<ResumeRecord> ReadResumeRecord(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read error ends the text just as the file's end does, and an oversized file is cut a
        // little past 64 KiB; what was read is still parsed.
        if (n <= 0 || text.size() > 65536) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kMagic) return std::nullopt;
    ResumeRecord record;
    bool haveUrl = false, haveSize = false;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        // Only the first space divides, so a date keeps its own spaces.
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "url") {
            record.url = value;
            haveUrl = !value.empty();
        } else if (key == "size") {
            const auto r = std::from_chars(value.data(), value.data() + value.size(), record.size);
            haveSize = r.ec == std::errc() && r.ptr == value.data() + value.size();
        } else if (key == "etag") {
            record.etag = value;
        } else if (key == "last-modified") {
            record.lastModified = value;
        }
    }
    if (!haveUrl || !haveSize) return std::nullopt;
    return record;
}

bool WriteResumeRecord(const std::filesystem::path& path, const ResumeRecord& record) {
    if (!Clean(record.url) || !Clean(record.etag) || !Clean(record.lastModified)) return false;
    std::string text = std::string(kMagic) + "\nurl " + record.url + "\nsize " +
                       std::to_string(record.size) + "\n";
    if (!record.etag.empty()) text += "etag " + record.etag + "\n";
    if (!record.lastModified.empty()) text += "last-modified " + record.lastModified + "\n";

    // Readers see either the old record or the complete new one, since the rename replaces it in
    // one step.
    std::filesystem::path temporary = path;
    temporary += ".new";
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}
