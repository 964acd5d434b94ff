/*
 * Writes a site record as text and reads it back under a strict grammar. The parser cuts the text
 * into lines and checks each by its position, so the names and order the formatter writes are a
 * contract between the two. Only the shape is judged here: the signature and the comparison of
 * serials are left to the caller.
 */
#include "delivery/site_record.h"

#include <charconv>
#include <vector>

#include "delivery/hash_text.h"

namespace {

constexpr const char* kTag = "zorv-site-1";

// The views point into `text`, which must outlive them. An unfinished last line adds an empty one,
// which ParseSiteRecord refuses at whatever place it lands.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back(text);
            lines.push_back({});  // marks a last line without its end
            break;
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

// One space must follow the name and the number must use up the rest of the line: "serial 12x",
// "serial 007" and a value too large for T all fail, while "serial 0" passes.
template <typename T>
bool Field(std::string_view line, std::string_view name, T& value) {
    if (line.size() <= name.size() + 1 || line.substr(0, name.size()) != name ||
        line[name.size()] != ' ')
        return false;
    const std::string_view digits = line.substr(name.size() + 1);
    if (digits.size() > 1 && digits[0] == '0') return false;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && end == digits.data() + digits.size();
}

bool HashField(std::string_view line, std::string_view name, ContentHash& hash) {
    // 65 is the space and the 64 hex digits of a SHA-256.
    return line.size() == name.size() + 65 && line.substr(0, name.size()) == name &&
           line[name.size()] == ' ' && ParseHashText(line.substr(name.size() + 1), hash);
}

}  // namespace

std::string FormatSiteRecord(const SiteRecord& r) {
    std::string out = std::string(kTag) + "\nserial " + std::to_string(r.serial) + "\ntime " +
                      std::to_string(r.time) + "\nlist svl.evp " + HashText(r.serverList) +
                      "\nlist ipl.evp " + HashText(r.fileCheckList) + "\nlist vsl.evp " +
                      HashText(r.versionList) + "\n";
    // Version 0 is expressed by leaving the line out; the parser refuses a manifest line with a
    // version below 1.
    if (r.manifestVersion > 0)
        out += "manifest " + std::to_string(r.manifestVersion) + " " + HashText(r.manifest) + "\n";
    return out;
}

bool ParseSiteRecord(std::string_view text, SiteRecord& record, std::string& why) {
    if (text.size() > kMaxSiteRecordBytes) {
        why = "too large";
        return false;
    }
    const std::vector<std::string_view> lines = Lines(text);
    // Filled apart and copied out at the end, so a refused text leaves the caller's record as it
    // was.
    SiteRecord r;
    const bool shapeOk = (lines.size() == 6 || lines.size() == 7) && lines[0] == kTag &&
                         Field(lines[1], "serial", r.serial) && Field(lines[2], "time", r.time) &&
                         HashField(lines[3], "list svl.evp", r.serverList) &&
                         HashField(lines[4], "list ipl.evp", r.fileCheckList) &&
                         HashField(lines[5], "list vsl.evp", r.versionList);
    if (!shapeOk) {
        why = "not a site record";
        return false;
    }
    if (lines.size() == 7) {
        const std::string_view line = lines[6];
        // Splits at the last space: "manifest 12 <hash>" gives "manifest 12" for Field and the
        // hash for ParseHashText.
        const std::size_t space = line.rfind(' ');
        if (space == std::string_view::npos ||
            !Field(line.substr(0, space), "manifest", r.manifestVersion) || r.manifestVersion < 1 ||
            !ParseHashText(line.substr(space + 1), r.manifest)) {
            why = "a malformed manifest line";
            return false;
        }
    }
    record = r;
    return true;
}
