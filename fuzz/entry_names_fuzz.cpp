// Archive entry names: the normal form and the checks that keep the entries of one archive from
// clashing. The input is a list of entries, one per line: a first byte that says folder ('D')
// or file (anything else), then the raw name. Every name is normalised and checked against a plain
// model of the rules (Windows' names included); the accepted ones go into one EntrySetChecker, also
// checked against a model of what the archive holds so far.
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/entry_names.h"
#include "files/name_case.h"
#include "fuzz_support.h"

namespace {

std::vector<std::string> Components(const std::string& raw) {
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i <= raw.size(); ++i) {
        if (i == raw.size() || raw[i] == '/' || raw[i] == '\\') {
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
        } else {
            part.push_back(raw[i]);
        }
    }
    return parts;
}

// Whether Windows can hold a file or folder of this name.
bool ModelWindowsName(const std::string& part) {
    for (const char c : part) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' ||
            c == '*')
            return false;
    }
    if (part.back() == '.' || part.back() == ' ') return false;
    std::string base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::set<std::string> devices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* port : {"COM", "LPT"}) {
        for (char digit = '1'; digit <= '9'; ++digit) devices.insert(port + std::string(1, digit));
        for (const char* superscript : {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"})
            devices.insert(port + std::string(superscript));
    }
    return devices.count(base) == 0;
}

// Whether the name could be a Windows short name: a '~', at most 8 characters, then at most one
// dot and 3 characters.
bool ModelShortName(const std::string& part) {
    if (part.find('~') == std::string::npos || part[0] == '.') return false;
    std::vector<std::size_t> lengths(1, 0);  // characters before each dot, and after the last
    for (const char c : part) {
        if (c == '.')
            lengths.push_back(0);
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++lengths.back();
    }
    return lengths[0] <= 8 && (lengths.size() == 1 || (lengths.size() == 2 && lengths[1] <= 3));
}

// Whether the normal name is the launcher's: a component that starts with ".zorv-", or a first
// one that is a file the launcher keeps at the top of the game folder, in any case.
bool ModelLauncherName(const std::string& normal) {
    const std::vector<std::string> parts = Components(normal);
    for (const std::string& part : parts) {
        const std::string upper = FoldNameCase(part);
        if (upper.rfind(".ZORV-", 0) == 0) return true;
    }
    const std::set<std::string> top = {
        "GAME.VER",     "GAME.VER.ZORV-NEW", "LISTS.CACHE", "LISTS.CACHE.ZORV-NEW",
        "LAUNCHER.LOG", "LAUNCHER.LOG.1",    "SVL.EVP"};
    return !parts.empty() && top.count(FoldNameCase(parts[0])) != 0;
}

// The name as the rules read it, or false when it may not be extracted.
bool ModelNormal(const std::string& raw, std::string& normal) {
    normal.clear();
    if (raw.find('\0') != std::string::npos) return false;
    if (!raw.empty() && (raw[0] == '/' || raw[0] == '\\')) return false;
    for (const std::string& part : Components(raw)) {
        if (part == ".." || part.size() > kMaxNameComponent) return false;
        if (!ModelWindowsName(part) || ModelShortName(part)) return false;
        if (!normal.empty()) normal += '/';
        normal += part;
    }
    const bool driveLetter =
        normal.size() >= 2 && normal[1] == ':' &&
        ((normal[0] >= 'a' && normal[0] <= 'z') || (normal[0] >= 'A' && normal[0] <= 'Z'));
    return !normal.empty() && normal.size() <= kMaxEntryPath && !driveLetter &&
           !ModelLauncherName(normal);
}

// The name and every folder on its way.
std::vector<std::string> WithFolders(const std::string& name) {
    std::vector<std::string> paths;
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1))
        paths.push_back(name.substr(0, slash));
    paths.push_back(name);
    return paths;
}

bool Inside(const std::string& outer, const std::string& inner) {
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           inner[outer.size()] == '/';
}

// What an archive holds so far: its names, and every name and folder on their way by how it
// folds (so that deep names cost no comparison of every folder with every other).
struct ModelArchive {
    std::vector<std::pair<std::string, bool>> accepted;
    std::map<std::string, std::set<std::string>> spellings;

    void Add(const std::string& name, bool directory) {
        accepted.emplace_back(name, directory);
        for (const std::string& path : WithFolders(name))
            spellings[FoldNameCase(path)].insert(path);
    }
};

// Whether an archive that holds `archive` may also hold `name`.
bool ModelFits(const ModelArchive& archive, const std::string& name, bool directory) {
    for (const auto& [other, otherIsFolder] : archive.accepted) {
        if (other == name) return false;                          // twice
        if (!otherIsFolder && Inside(other, name)) return false;  // inside a file
        if (!directory && Inside(name, other)) return false;      // a file where a folder is
    }
    for (const std::string& mine : WithFolders(name)) {  // one file on NTFS
        const auto found = archive.spellings.find(FoldNameCase(mine));
        if (found == archive.spellings.end()) continue;
        for (const std::string& theirs : found->second)
            if (theirs != mine) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = FuzzBytes(data, size);
    EntrySetChecker checker;
    ModelArchive accepted;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        if (end == start) {  // an empty line
            ++start;
            continue;
        }
        const bool directory = bytes[start] == 'D';
        const std::string raw = bytes.substr(start + 1, end - start - 1);
        start = end + 1;

        std::string normal;
        std::string why;
        std::string expected;
        const bool ok = NormaliseEntryName(raw, normal, why);
        FUZZ_CHECK(ok == ModelNormal(raw, expected));
        if (!ok) {
            FUZZ_CHECK(!why.empty());
            continue;
        }
        FUZZ_CHECK(normal == expected);
        // The normal form is its own normal form.
        std::string again;
        FUZZ_CHECK(NormaliseEntryName(normal, again, why) && again == normal);

        why.clear();
        const bool fits = checker.Add(normal, directory, why);
        FUZZ_CHECK(fits == ModelFits(accepted, normal, directory));
        FUZZ_CHECK(fits || !why.empty());
        if (fits) accepted.Add(normal, directory);
    }

    // Permission bits of a new file, for a mode the archive may carry.
    if (size >= 2) {
        const mode_t archiveMode = static_cast<mode_t>(data[0] | (data[1] << 8) | (data[0] << 16));
        const mode_t mode = ModeForNewFile(true, archiveMode);
        FUZZ_CHECK((mode & ~static_cast<mode_t>(0755)) == 0);
        FUZZ_CHECK(mode == (archiveMode & 0755));
        FUZZ_CHECK(ModeForNewFile(false, archiveMode) == 0644);
        const mode_t folder = ModeForNewFolder(true, archiveMode);
        FUZZ_CHECK((folder & ~static_cast<mode_t>(0755)) == 0 && (folder & 0700) == 0700);
        // Enterable wherever readable (an archive's bits may also make it enterable only).
        FUZZ_CHECK(!(folder & S_IRGRP) || (folder & S_IXGRP));
        FUZZ_CHECK(!(folder & S_IROTH) || (folder & S_IXOTH));
    }
    return 0;
}
