#include "files/entry_names.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <string_view>

#include "files/launcher_names.h"
#include "files/name_case.h"

bool NormaliseEntryName(const std::string& raw, std::string& normal, std::string& why) {
    normal.clear();
    if (raw.find('\0') != std::string::npos) {
        why = "the name holds a NUL byte";
        return false;
    }
    if (!raw.empty() && (raw[0] == '/' || raw[0] == '\\')) {
        why = "absolute path";
        return false;
    }
    std::size_t start = 0;
    while (start <= raw.size()) {
        std::size_t end = raw.find_first_of("/\\", start);
        if (end == std::string::npos) end = raw.size();
        const std::string_view part(raw.data() + start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            why = "path leads out of the folder";
            return false;
        }
        if (part.size() > kMaxNameComponent) {
            why = "a name in the path is longer than 255 bytes";
            return false;
        }
        if (!normal.empty()) normal += '/';
        normal += part;
        if (normal.size() > kMaxEntryPath) {
            why = "the path is longer than 4095 bytes";
            return false;
        }
    }
    if (normal.empty()) {
        why = "an entry has no name";
        return false;
    }
    // A drive letter, also behind "." components ("./C:\\x"): the same answer for the name and
    // for its normal form.
    if (normal.size() >= 2 && normal[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(normal[0]))) {
        normal.clear();
        why = "absolute path";
        return false;
    }
    for (std::size_t start = 0; start < normal.size();) {
        std::size_t end = normal.find('/', start);
        if (end == std::string::npos) end = normal.size();
        const std::string_view component(normal.data() + start, end - start);
        const char* problem = WindowsNameProblem(component);
        if (!problem && IsShortNameShape(component))
            problem = "a name of the shape of a Windows short name (another file's on Windows)";
        if (problem) {
            why = problem;
            normal.clear();
            return false;
        }
        start = end + 1;
    }
    if (IsLauncherName(normal)) {
        why = "a name the launcher keeps for itself";
        normal.clear();
        return false;
    }
    return true;
}

bool PlainFileName(const std::string& name, std::string& why) {
    std::string normal;
    if (!NormaliseEntryName(name, normal, why)) return false;
    if (normal != name) {
        why = "not one plain name";
        return false;
    }
    if (normal.find('/') != std::string::npos) {
        why = "a path, not one plain name";
        return false;
    }
    return true;
}

bool IsShortNameShape(std::string_view component) {
    if (component.find('~') == std::string_view::npos) return false;
    const std::size_t dot = component.find('.');
    const std::string_view base = component.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
    // Characters, not bytes: a short name may hold letters of the system's code page.
    auto characters = [](std::string_view text) {
        std::size_t count = 0;
        for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return count;
    };
    return !base.empty() && characters(base) <= 8 &&
           extension.find('.') == std::string_view::npos && characters(extension) <= 3;
}

const char* WindowsNameProblem(std::string_view component) {
    for (const char c : component) {
        if (c == ':') return "a ':' in a name (an alternate stream on Windows)";
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("<>\"|?*").find(c) != std::string_view::npos)
            return "a character Windows does not allow in names";
    }
    if (!component.empty() && (component.back() == '.' || component.back() == ' '))
        return "a name ending in a dot or a space (Windows drops them)";
    // The device names, whatever follows the first dot and whatever the case; Windows also
    // ignores spaces before that dot ("nul .txt").
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    const std::string upper = FoldNameCase(base);
    // CONIN$ and CONOUT$ open the console, CLOCK$ was the clock device of older systems.
    static constexpr std::array<std::string_view, 7> kDevices = {
        "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const std::string_view device : kDevices)
        if (upper == device) return "a device name on Windows (CON, PRN, AUX, NUL, COM1, LPT1...)";
    if (upper.size() >= 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0)) {
        // COM1-COM9 and LPT1-LPT9; Windows counts the superscripts ¹ ² ³ as digits there too.
        const std::string_view number = std::string_view(upper).substr(3);
        if ((number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
            number == "\xC2\xB2" || number == "\xC2\xB3")
            return "a device name on Windows (CON, PRN, AUX, NUL, COM1, LPT1...)";
    }
    return nullptr;
}

bool EntrySetChecker::Add(const std::string& normal, bool directory, std::string& why) {
    using Kind = NameTree::Kind;
    // Down the folders the archive already holds, as long as the name follows them: each must be
    // spelled as before (NTFS would make the two one), none may be a file.
    NameTree::Node node = NameTree::kRoot;
    std::size_t start = 0;
    std::string_view part;
    std::string folded;
    for (;;) {
        const std::size_t end = normal.find('/', start);
        part = std::string_view(normal).substr(start, end - start);
        folded = FoldNameCase(part);
        const NameTree::Node found = tree_.Find(node, folded);
        if (found == NameTree::kNone) break;
        if (tree_.Name(found) != part) {
            why = "differs from " + tree_.Path(found) + " only in case (one file on Windows)";
            return false;
        }
        if (end == std::string::npos) {
            // The name itself is there: an entry of its own, or a folder of deeper names.
            const Kind kind = tree_.KindOf(found);
            if (kind == Kind::Implied && directory) {
                tree_.SetKind(found, Kind::Folder);
                return true;
            }
            why = kind != Kind::Implied && (kind == Kind::Folder) == directory
                      ? "stored twice in the archive"
                      : "stored both as a file and as a folder";
            return false;
        }
        if (tree_.KindOf(found) == Kind::File) {
            why = tree_.Path(found) + " is a file of the archive, not a folder";
            return false;
        }
        node = found;
        start = end + 1;
    }
    // The rest is new: folders implied by the name, then the name itself.
    for (;;) {
        const std::size_t end = normal.find('/', start);
        const Kind kind = end != std::string::npos ? Kind::Implied
                          : directory              ? Kind::Folder
                                                   : Kind::File;
        node = tree_.Add(node, part, folded, kind);
        if (node == NameTree::kNone) {
            why = "the names of the archive are too long in all";
            return false;
        }
        if (end == std::string::npos) return true;
        start = end + 1;
        const std::size_t next = normal.find('/', start);
        part = std::string_view(normal).substr(start, next - start);
        folded = FoldNameCase(part);
    }
}

mode_t ModeForNewFile(bool hasUnixMode, mode_t archiveMode) {
    if (!hasUnixMode) return 0644;
    return archiveMode & 0755;
}

mode_t ModeForNewFolder(bool hasUnixMode, mode_t archiveMode) {
    if (!hasUnixMode) return 0755;
    // Stored bits 0640 become 0740 with the owner's bits; group read then adds group execute,
    // giving 0750.
    mode_t mode = (archiveMode & 0755) | S_IRWXU;
    if (mode & S_IRGRP) mode |= S_IXGRP;
    if (mode & S_IROTH) mode |= S_IXOTH;
    return mode;
}
