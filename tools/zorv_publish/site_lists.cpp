/*
 * Turns the three lists under Launcher/ into records and records back into list text.
 * ReadSiteLists takes the bytes of each list through ListText and gives up at the first list with
 * a problem, so a caller that gets a SiteLists back holds only records that lined up. The Format
 * functions go the other way: they check the number of records first, then each field before it is
 * joined, and return the text without touching the disk. Nothing is kept between calls.
 */
#include "site_lists.h"

#include <fstream>
#include <iterator>

#include "base/utf8_text.h"
#include "files/entry_names.h"
#include "list_text.h"
#include "lists/quoted_fields.h"
#include "publish_error.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    // A list that exists but will not open must throw: taken as empty, it would look like a list
    // with no records, and writing it back could drop what it held.
    if (!in) throw PublishError(path.string() + ": cannot be read");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Throws the first problem the list has, if any.
void RequireClean(const ListText& list) {
    const auto problems = list.Problems();
    if (!problems.empty())
        throw PublishError(list.FileName() + ": " + problems.front() +
                           " (repair the list first; zorv-publish verify shows every problem)");
}

void CheckField(const std::string& list, const std::string& what, const std::string& field,
                bool utf8) {
    for (unsigned char c : field) {
        // Quoted() adds the quotes with no escaping, so a quote inside a field would end that
        // field early and shift the ones after it.
        if (c == '"')
            throw PublishError(list + ": " + what + " \"" + field +
                               "\" holds a double quote, which no list field can hold");
        // CR and LF end a record, NUL ends a C string, and 0x1A ends a file read in text mode on
        // Windows.
        if (c == 0 || c == '\r' || c == '\n' || c == 0x1A)
            throw PublishError(list + ": " + what + " holds a line break or a control byte");
    }
    if (utf8) {
        const std::u16string decoded = DecodeUtf8Text(field);
        // Malformed bytes do not survive the way to UTF-16 and back, so any difference from the
        // input means the field was not valid UTF-8.
        if (ToUtf8(decoded) != field) throw PublishError(list + ": " + what + " is not UTF-8 text");
        // A character beyond U+FFFF takes two UTF-16 units between D800 and DFFF: U+1F600 becomes
        // D83D DE00, and the first of them is enough to refuse the field.
        for (char16_t c : decoded)
            if (c >= 0xD800 && c < 0xE000)
                throw PublishError(list + ": " + what +
                                   " holds a character the server list cannot carry (beyond "
                                   "U+FFFF)");
    }
}

void CheckArchiveField(const std::string& list, const std::string& name) {
    const std::string why = ArchiveNameProblem(name);
    if (!why.empty()) throw PublishError(list + ": archive name \"" + name + "\": " + why);
}

void CheckChecksumField(const std::string& list, const std::string& text) {
    if (!IsChecksumText(text))
        throw PublishError(list + ": checksum \"" + text +
                           "\" is not eight upper-case hexadecimal digits");
}

std::string Quoted(const std::string& field) {
    return "\"" + field + "\"";
}

}  // namespace

// Leading zeros count and lower case fails: "0012ABCD" passes, "12ABCD" and "0012abcd" do not.
bool IsChecksumText(const std::string& text) {
    if (text.size() != 8) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

std::string ArchiveNameProblem(const std::string& name) {
    if (name.empty()) return "empty";
    if (name == "." || name == "..") return "not a file name";
    if (name.size() > 255) return "longer than 255 bytes";
    for (unsigned char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '+';
        if (!plain)
            return "only letters, digits and . _ - + may stand in an archive name (it goes into "
                   "the URL as it is)";
    }
    // A name built only from the allowed characters can still be refused by PlainFileName; its
    // reason is handed on as it is.
    std::string why;
    if (!PlainFileName(name, why)) return why;
    return {};
}

SiteLists ReadSiteLists(const SiteLayout& site) {
    SiteLists out;
    const ListText servers = ListText::Server(ReadBytes(site.ServerList()));
    // The check comes before the first Field call, so the fixed field numbers below are used only
    // on records known to line up.
    RequireClean(servers);
    for (int r = 0; r < servers.Records(); ++r)
        out.servers.push_back(
            {servers.Field(r, 0), servers.Field(r, 1), servers.Field(r, 2), servers.Field(r, 3)});
    const ListText checks = ListText::FileCheck(ReadBytes(site.FileCheckList()));
    RequireClean(checks);
    for (int r = 0; r < checks.Records(); ++r)
        out.fileChecks.push_back({checks.Field(r, 0), checks.Field(r, 1), checks.Field(r, 2)});
    const ListText versions = ListText::Version(ReadBytes(site.VersionList()));
    RequireClean(versions);
    for (int r = 0; r < versions.Records(); ++r) out.versions.push_back(versions.Field(r, 0));
    return out;
}

std::string FormatServerList(const std::vector<ServerRecord>& servers) {
    const std::string list = "svl.evp";
    if (servers.size() > static_cast<std::size_t>(kMaxServers))
        throw PublishError(list + ": the launcher shows at most ten servers");
    std::string text;
    for (const auto& s : servers) {
        CheckField(list, "server name", s.name, true);
        CheckChecksumField(list, s.itemChecksum);
        CheckField(list, "launch argument", s.argument, true);
        CheckArchiveField(list, s.archive);
        // The order of the fields must match the indexes 0 to 3 in ReadSiteLists. Every record
        // ends in CR LF, the last one too, and no servers at all give an empty text.
        text += Quoted(s.name) + " " + Quoted(s.itemChecksum) + " " + Quoted(s.argument) + " " +
                Quoted(s.archive) + "\r\n";
    }
    return text;
}

std::string FormatFileCheckList(const std::vector<FileCheckRecord>& checks) {
    const std::string list = "ipl.evp";
    if (checks.size() > static_cast<std::size_t>(kMaxFileChecks))
        throw PublishError(list + ": the launcher checks at most ten files");
    std::string text;
    for (const auto& c : checks) {
        // Paths here are plain bytes, so the UTF-8 test is off; quotes and control bytes are still
        // refused.
        CheckField(list, "file path", c.path, false);
        CheckChecksumField(list, c.checksum);
        CheckArchiveField(list, c.archive);
        text += Quoted(c.path) + " " + Quoted(c.checksum) + " " + Quoted(c.archive) + "\r\n";
    }
    return text;
}

std::string FormatVersionList(const std::vector<std::string>& versions) {
    const std::string list = "vsl.evp";
    if (versions.size() > static_cast<std::size_t>(kMaxVersions))
        throw PublishError(list + ": the launcher reads at most a hundred versions");
    std::string text;
    for (const auto& v : versions) {
        // CheckField is not needed here: the characters allowed in an archive name already leave
        // out quotes, line breaks and control bytes.
        CheckArchiveField(list, v);
        text += Quoted(v) + "\r\n";
    }
    return text;
}
