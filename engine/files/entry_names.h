// Names of archive entries, as any archive reader hands them over: one normal form, the names a
// game folder may hold, and the rules that keep the entries of one archive from clashing.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "files/name_tree.h"

// Longest name of one folder or file, and of a whole relative path, that Linux file systems take.
inline constexpr std::size_t kMaxNameComponent = 255;
inline constexpr std::size_t kMaxEntryPath = 4095;

// Writes `raw` in its normal form to `normal`: components joined by one `/` (a `\` separates
// too), no `.` components, no leading or trailing separator. Answers false, with the reason in
// `why`, for names that may not be extracted: empty, absolute, with a drive letter, with a `..`
// component or a NUL byte, too long for the file system, with a component Windows cannot hold
// (see WindowsNameProblem) or of a short name's shape (see IsShortNameShape), or one of the
// launcher's own names (see IsLauncherName). The same archive goes to every player, so these
// rules hold on every system.
bool NormaliseEntryName(const std::string& raw, std::string& normal, std::string& why);

// Whether `name` is one plain file name by the same rules: a name that NormaliseEntryName takes
// as it is, with no separator of either kind. Answers false, with the reason in `why`, for
// anything else ("..\x", "C:x", "a/b", "CON", "game.ver").
bool PlainFileName(const std::string& name, std::string& why);

// Whether `component` has the shape of a Windows short (8.3) name and holds a '~': at most 8
// characters, then optionally a dot and at most 3 ("PROGRA~1", "_ZOR~UGP", "DATA~1.TXT"). On
// Windows such a name can be the short form of another name in its folder (".zorv-downloads"
// is "_ZOR~UGP" under Wine, "ZORV-D~1" on NTFS): writing to it writes there.
bool IsShortNameShape(std::string_view component);

// Why Windows cannot create a file or folder named `component` (one name, no separator), or
// nullptr when it can: a device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$,
// CLOCK$, also with an extension, "nul.txt"), a name ending in a dot or a space, a `:` (which would
// name an alternate stream), or a character Windows forbids in names (< > " | ? * and control
// characters).
const char* WindowsNameProblem(std::string_view component);

// Collects the normalised names of one archive and refuses any that cannot stand beside the
// ones before: the same name twice, a file inside something stored as a file, a file where the
// archive has a folder (or the other way round), and a name (or a folder on its way) that
// differs from one before only in case, which NTFS would make one file. Holds memory in
// proportion to the bytes of the names, however deep they go.
class EntrySetChecker {
public:
    bool Add(const std::string& normal, bool directory, std::string& why);

private:
    NameTree tree_;  // every name and every folder on its way, once
};

// Permission bits for a file that the archive creates (no file stands at its place yet): the
// archive's own bits without setuid, setgid, sticky, group-write or other-write when it stores a
// Unix mode, else 0644. A file that replaces an existing one keeps the existing file's bits
// instead. The process's umask is applied on top by the installer.
mode_t ModeForNewFile(bool hasUnixMode, mode_t archiveMode);

// Permission bits for a folder that the archive creates: 0755 when it stores no Unix mode (an
// archive made on Windows); else its own bits as for a file, always the owner's to enter and
// write (the next patch puts files into it), and enterable wherever it is readable.
mode_t ModeForNewFolder(bool hasUnixMode, mode_t archiveMode);
