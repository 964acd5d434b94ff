/*
 * Carries out POSIX file, lock, mapping and signal calls with the Windows API, and the path
 * functions of long_paths.h with them. Paths pass through LongForm, or through Join when they are
 * given relative to an open folder; ErrnoOf turns a system error into an errno value, which Fail
 * stores. Opening goes through OpenWide, file status through StatHandle, and moves and file
 * deletions through WithBackOff, which waits while another program holds a file. sigwait is fed by
 * a console handler that shares an event and an atomic with it.
 */
#include "platform/windows/posix_calls.h"

#include <sys/mman.h>
#include <sys/statvfs.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/long_paths.h"

namespace {

// The descriptor keeps owning the handle, so a caller must not close what it gets here. A bad
// descriptor gives INVALID_HANDLE_VALUE.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The constant -1 lets a call set errno and return its failure in one statement.
int Fail(int error) {
    errno = error;
    return -1;
}

// Some of these values steer code below: FillPattern tries another name only on EEXIST. A system
// error without a case of its own becomes EIO.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return EBUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EIO;
    }
}

int FailWith(DWORD error) {
    return Fail(ErrnoOf(error));
}

std::wstring Widen(const char* text) {
    // With -1 as the input length the count includes the closing NUL, so the string is made one
    // shorter: "ab" answers 3 and gives 2 characters. The second call writes that NUL onto the
    // string's own terminator.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    return wide;
}

// Paths that reach the classic limit of 260 characters (less 12 for a folder, which must leave
// room for a short name) are passed in their long form, which the system takes whole: absolute,
// with backslashes only, behind "\\?\" ("\\?\UNC\server\share\..." for a network path).
// The limit counts the whole path, so a relative one is measured from the current folder;
// GetFullPathNameW resolves it, "." and ".." with it (the long form takes them literally).
// Shorter paths pass as they are.
constexpr std::size_t kClassicLimit = MAX_PATH - 12;

bool Starts(const std::wstring& text, const wchar_t* prefix) {
    // Searching backwards from position 0 can match at the start only, so the rest of the text is
    // not looked through.
    return text.rfind(prefix, 0) == 0;
}

std::wstring LongForm(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    // A path that already has the "\\?\" or "\\.\" prefix must not get a second one, and an empty
    // path is handed on empty instead of being resolved to the current folder.
    if (path.empty() || Starts(path, L"\\\\?\\") || Starts(path, L"\\\\.\\")) return path;
    std::wstring full(path.size() + MAX_PATH, L'\0');
    DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // When the buffer is too small the call answers the size it needs, NUL included; when the path
    // fits, its length without the NUL. A length that reaches the buffer's size therefore asks for
    // a second round with a larger buffer.
    if (length >= full.size()) {
        full.resize(length + 1);
        length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    // The limit works out at 248: a full path of 247 characters goes on in the form it came in,
    // one of 248 gets the prefix. `path` is returned and not `full`, so a short relative path
    // stays relative.
    if (full.size() < kClassicLimit) return path;
    if (Starts(full, L"\\\\?\\") || Starts(full, L"\\\\.\\")) return full;
    // "\\srv\share\a" loses its two leading backslashes here and becomes "\\?\UNC\srv\share\a".
    if (Starts(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The path of an open file or folder, in its long form ("\\?\C:\...", "\\?\UNC\...").
std::wstring FinalPath(HANDLE h) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length >= path.size()) {
        path.resize(length + 1);
        length = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    // A failed query has length 0 and gives an empty path, which RealPath tests for.
    path.resize(length < path.size() ? length : 0);
    return path;
}

// The path of an open folder, in its long form.
std::wstring PathOf(int dirFd) {
    if (dirFd == AT_FDCWD) return L".";
    return FinalPath(HandleOf(dirFd));
}

std::wstring Join(int dirFd, const char* name) {
    std::wstring relative = Widen(name);
    for (wchar_t& c : relative)
        if (c == L'/') c = L'\\';
    if (dirFd == AT_FDCWD) return LongForm(relative);
    // The folder's path is in its long form, which the system takes literally. That is why the
    // slashes of `name` were turned above, and why "." or ".." in it would not be resolved.
    return PathOf(dirFd) + L"\\" + relative;
}

std::int64_t UnixTime(const FILETIME& t) {
    const std::int64_t ticks =
        (static_cast<std::int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    // A FILETIME counts steps of 100 ns from 1601, and 11644473600 seconds lie between that and
    // 1970. A count of 116444736010000000 is therefore second 1; the fraction of a second is
    // dropped.
    return ticks / 10000000 - 11644473600LL;
}

FILETIME FileTime(const timespec& t) {
    // The reverse of UnixTime, with the fraction kept to 100 ns: 1 s and 250 ns give
    // 116444736010000002, and the last 50 ns are lost.
    const std::int64_t ticks =
        (static_cast<std::int64_t>(t.tv_sec) + 11644473600LL) * 10000000 + t.tv_nsec / 100;
    FILETIME out;
    out.dwLowDateTime = static_cast<DWORD>(ticks);
    out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return out;
}

int StatHandle(HANDLE h, struct _stat64* st) {
    *st = {};
    const DWORD type = GetFileType(h);
    // Pipes and consoles have no file information to ask for, so they are answered by their type
    // alone with the other fields zero.
    if (type != FILE_TYPE_DISK) {
        st->st_mode = type == FILE_TYPE_PIPE ? _S_IFIFO : _S_IFCHR;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return FailWith(GetLastError());
    // The link test comes first because a link to a folder carries the folder attribute as well
    // and would otherwise pass for a plain folder.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        st->st_mode = S_IFLNK | 0777;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        st->st_mode = _S_IFDIR | 0755;
    else
        st->st_mode = _S_IFREG | ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644);
    st->st_size = (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    st->st_nlink = static_cast<short>(info.nNumberOfLinks);
    st->st_mtime = UnixTime(info.ftLastWriteTime);
    st->st_atime = UnixTime(info.ftLastAccessTime);
    // st_ctime holds the creation time here and st_ino is 0, so neither can tell whether a file
    // was changed or replaced; FileIdentityOf asks the system for that itself.
    st->st_ctime = UnixTime(info.ftCreationTime);
    st->st_ino = 0;
    return 0;
}

// A handle on `path` for its attributes and times only.
HANDLE OpenForAttributes(const std::wstring& path, DWORD access, bool noFollow) {
    // All sharing is granted so that a mere look does not get in the way of programs using the
    // file. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                       nullptr);
}

int SetReadOnly(HANDLE h, bool readOnly) {
    FILE_BASIC_INFO info;
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info))
        return FailWith(GetLastError());
    if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;  // no meaning for folders here
    const DWORD before = info.FileAttributes;
    if (readOnly)
        info.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    else
        info.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    // Zero attributes mean "leave them as they are" to the system. A file whose single attribute
    // was read-only would come to 0 and stay read-only, so the neutral value is given instead.
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (info.FileAttributes == before) return 0;
    if (!SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info))
        return FailWith(GetLastError());
    return 0;
}

int OpenWide(const std::wstring& path, int flags, int mode) {
    const int accessMode = flags & (O_RDONLY | O_WRONLY | O_RDWR);
    // O_RDONLY is 0 and cannot be tested for, so reading is the default that the two tests below
    // replace.
    DWORD access = GENERIC_READ;
    if (accessMode == O_WRONLY) access = GENERIC_WRITE;
    if (accessMode == O_RDWR) access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    // The order of the cases counts: with O_CREAT and O_EXCL an existing file must be refused,
    // even when O_TRUNC is given too.
    if ((flags & O_CREAT) && (flags & O_EXCL))
        disposition = CREATE_NEW;
    else if ((flags & O_CREAT) && (flags & O_TRUNC))
        disposition = CREATE_ALWAYS;
    else if (flags & O_CREAT)
        disposition = OPEN_ALWAYS;
    else if (flags & O_TRUNC)
        disposition = TRUNCATE_EXISTING;
    DWORD attributes = FILE_FLAG_BACKUP_SEMANTICS;
    if (flags & O_NOFOLLOW) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    // Of the mode only the owner's write bit counts, and only when creating: a new file with 0444
    // is read-only on disk, though this handle can still write to it; one with 0600 is an ordinary
    // file.
    attributes |= ((flags & O_CREAT) && !(mode & _S_IWRITE)) ? FILE_ATTRIBUTE_READONLY
                                                             : FILE_ATTRIBUTE_NORMAL;
    // Shared deletion lets the file be renamed or deleted while this descriptor is open, as POSIX
    // callers expect.
    const HANDLE h =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A folder opened for writing, as POSIX answers it.
        if (error == ERROR_ACCESS_DENIED && (flags & (O_WRONLY | O_RDWR))) {
            const DWORD found = GetFileAttributesW(path.c_str());
            if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY))
                return Fail(EISDIR);
        }
        return FailWith(error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;
    if (disk && !GetFileInformationByHandle(h, &info)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        return FailWith(error);
    }
    const bool directory = disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    // Links and non-folders are refused by what the open handle says, not by a look at the name
    // beforehand, so that what was tested is what is returned even if the name changes meanwhile.
    // For a pipe or console `info` is still all zero, which counts as no link.
    int refusal = 0;
    if ((flags & O_NOFOLLOW) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        refusal = ELOOP;
    else if ((flags & O_DIRECTORY) && !directory)
        refusal = ENOTDIR;
    if (refusal) {
        CloseHandle(h);
        return Fail(refusal);
    }
    // Once this succeeds the descriptor owns the handle, and closing the descriptor closes both;
    // until then each failure has to close the handle itself. O_BINARY keeps the C runtime from
    // translating line ends.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h),
                                   (flags & (O_WRONLY | O_RDWR | O_APPEND)) | O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return Fail(EMFILE);
    }
    return fd;
}

// Whether `file` is held open by another program that does not share its deletion: opening it
// for deletion then meets a sharing violation.
bool HeldOpen(const std::wstring& file) {
    const HANDLE h = CreateFileW(
        file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    // A missing file fails to open as well, but with another error, and so counts as not held.
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Whether `file` is the image of a running program (the game's client.exe still running): the
// system refuses to open it for writing with a sharing violation, whatever sharing is asked.
bool RunningImage(const std::wstring& file) {
    const HANDLE h = CreateFileW(file.c_str(), FILE_WRITE_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Whether a move or a delete that failed with `error` may succeed once another program lets go
// of one of `files`. MoveFileExW and DeleteFileW answer ERROR_ACCESS_DENIED both for a file
// held open without shared deletion and for a real refusal (the file's rights, a folder in the
// way); only the first is a wait. A move onto the image of a running program is refused the same
// way and waits for that program to end (`target`, the file a move replaces; null for a delete,
// which does not wait for a program: a copy moved aside that still runs is left at once).
bool HeldByAnother(DWORD error, std::initializer_list<const std::wstring*> files,
                   const std::wstring* target) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
        error == ERROR_USER_MAPPED_FILE)
        return true;
    if (error != ERROR_ACCESS_DENIED) return false;
    for (const std::wstring* file : files)
        if (HeldOpen(*file)) return true;
    // The file of a running program can still be renamed, so HeldOpen may find nothing in its way;
    // the second test is for that case.
    return target && RunningImage(*target);
}

// Runs `attempt`, a move onto `target` or its deletion (from `source`, when a move), until it
// succeeds, fails for good (at once: access denied, not found...), or about five seconds of
// back-off (10 ms doubling to 1 s) have passed while another program holds one of the files;
// that last fails with EBUSY. A read-only target is made writable for the attempt (it is
// replaced and deleted as on POSIX, where only the folder's rights count) and read-only again
// when the attempt fails.
template <typename Attempt>
int WithBackOff(const std::wstring& target, const std::wstring* source, Attempt attempt) {
    auto pause = std::chrono::milliseconds(10);
    auto waited = std::chrono::milliseconds(0);
    DWORD readOnlyBefore = INVALID_FILE_ATTRIBUTES;  // the target's attributes, once cleared
    bool triedAgain = false;
    const auto fail = [&](int error) {
        // Only a failure restores the attributes: after a success the old target is gone or has
        // been replaced.
        if (readOnlyBefore != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(target.c_str(), readOnlyBefore);
        return Fail(error);
    };
    for (;;) {
        if (attempt()) return 0;
        // Read at once, because the attribute and open calls below set an error of their own.
        const DWORD error = GetLastError();
        // readOnlyBefore is also the mark that this was done, so the block clears the attribute at
        // most once. The new attempt follows without a pause, and a second refusal goes on to the
        // tests below.
        if (error == ERROR_ACCESS_DENIED && readOnlyBefore == INVALID_FILE_ATTRIBUTES) {
            const DWORD found = GetFileAttributesW(target.c_str());
            if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_READONLY) &&
                !(found & FILE_ATTRIBUTE_DIRECTORY) &&
                SetFileAttributesW(target.c_str(),
                                   found & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
                readOnlyBefore = found;
                continue;
            }
        }
        const bool held = source ? HeldByAnother(error, {&target, source}, &target)
                                 : HeldByAnother(error, {&target}, nullptr);
        if (!held) {
            // The holder may have let go between the attempt and the look: once more, then the
            // refusal stands.
            if (error == ERROR_ACCESS_DENIED && !triedAgain) {
                triedAgain = true;
                continue;
            }
            return fail(ErrnoOf(error));
        }
        // Pauses of 10, 20, 40, 80, 160, 320 and 640 ms make 1270 ms; four of 1000 ms bring
        // `waited` to 5270, and the next failure on a held file gives up. The sum is of the pauses
        // asked for, not of the time by the clock.
        if (waited >= std::chrono::seconds(5)) return fail(EBUSY);
        std::this_thread::sleep_for(pause);
        waited += pause;
        pause = std::min(pause * 2, std::chrono::milliseconds(1000));
    }
}

// Paths the system takes whole, from the path of a std::filesystem::path.
std::filesystem::path LongPath(const std::filesystem::path& path) {
    return std::filesystem::path(LongForm(path.native()));
}

}  // namespace

int zorv_fstat(int fd, struct _stat64* st) {
    const HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) return Fail(EBADF);
    return StatHandle(h, st);
}

int _stat64(const wchar_t* path, struct _stat64* st) {
    // The link is followed, so the answer is about its target; lstat below differs only in opening
    // the link itself.
    const HANDLE h = OpenForAttributes(LongForm(path), FILE_READ_ATTRIBUTES, false);
    if (h == INVALID_HANDLE_VALUE) return FailWith(GetLastError());
    const int rc = StatHandle(h, st);
    CloseHandle(h);
    return rc;
}

int lstat(const wchar_t* path, struct _stat64* st) {
    const HANDLE h = OpenForAttributes(LongForm(path), FILE_READ_ATTRIBUTES, true);
    if (h == INVALID_HANDLE_VALUE) return FailWith(GetLastError());
    const int rc = StatHandle(h, st);
    CloseHandle(h);
    return rc;
}

int open(const wchar_t* path, int flags, ...) {
    int mode = 0;
    // Callers pass a mode only together with O_CREAT; reading the argument without it would be
    // undefined.
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, int);
        va_end(args);
    }
    return OpenWide(LongForm(path), flags, mode);
}

int openat(int dirFd, const char* name, int flags, ...) {
    int mode = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, int);
        va_end(args);
    }
    return OpenWide(Join(dirFd, name), flags, mode);
}

int fstatat(int dirFd, const char* name, struct _stat64* st, int flags) {
    const HANDLE h =
        OpenForAttributes(Join(dirFd, name), FILE_READ_ATTRIBUTES, flags & AT_SYMLINK_NOFOLLOW);
    if (h == INVALID_HANDLE_VALUE) return FailWith(GetLastError());
    const int rc = StatHandle(h, st);
    CloseHandle(h);
    return rc;
}

int fchmod(int fd, mode_t mode) {
    // Only the owner's write bit has a counterpart: 0444 sets the read-only attribute, 0644 and
    // 0755 both clear it. A change needs a descriptor that was opened for writing.
    return SetReadOnly(HandleOf(fd), !(mode & _S_IWRITE));
}

int fchmodat(int dirFd, const char* name, mode_t mode, int) {
    // The entry is opened without following a link, and the unnamed flags argument has no say in
    // it. Reading the attributes is asked for as well because SetReadOnly reads them before it
    // writes them.
    const HANDLE h =
        OpenForAttributes(Join(dirFd, name), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, true);
    if (h == INVALID_HANDLE_VALUE) return FailWith(GetLastError());
    const int rc = SetReadOnly(h, !(mode & _S_IWRITE));
    CloseHandle(h);
    return rc;
}

int chmod(const wchar_t* path, mode_t mode) {
    const HANDLE h =
        OpenForAttributes(LongForm(path), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, true);
    if (h == INVALID_HANDLE_VALUE) return FailWith(GetLastError());
    const int rc = SetReadOnly(h, !(mode & _S_IWRITE));
    CloseHandle(h);
    return rc;
}

static int SetTimes(const std::wstring& path, const struct timespec times[2], int flags) {
    const HANDLE h = OpenForAttributes(path, FILE_WRITE_ATTRIBUTES, flags & AT_SYMLINK_NOFOLLOW);
    if (h == INVALID_HANDLE_VALUE) return FailWith(GetLastError());
    const FILETIME access = FileTime(times[0]);
    const FILETIME write = FileTime(times[1]);
    // times[0] is the last access and times[1] the last write, as in POSIX; the null pointer
    // leaves the creation time alone.
    const bool ok = SetFileTime(h, nullptr, &access, &write);
    // Taken before CloseHandle, which may set an error of its own.
    const DWORD error = GetLastError();
    CloseHandle(h);
    return ok ? 0 : FailWith(error);
}

int utimensat(int dirFd, const char* name, const struct timespec times[2], int flags) {
    return SetTimes(Join(dirFd, name), times, flags);
}

int utimensat(int, const wchar_t* path, const struct timespec times[2], int flags) {
    return SetTimes(LongForm(path), times, flags);
}

// The mode is not used: with no security attributes given, the new folder takes its rights from
// the folder above it.
int mkdirat(int dirFd, const char* name, mode_t) {
    return CreateDirectoryW(Join(dirFd, name).c_str(), nullptr) ? 0 : FailWith(GetLastError());
}

int unlinkat(int dirFd, const char* name, int flags) {
    const std::wstring path = Join(dirFd, name);
    // The removal of a folder does not wait: one that is held or not empty fails at once. Only
    // files go through the back-off.
    if (flags & AT_REMOVEDIR) return RemoveDirectoryW(path.c_str()) ? 0 : FailWith(GetLastError());
    return WithBackOff(path, nullptr, [&] { return DeleteFileW(path.c_str()) != 0; });
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    const std::wstring source = Join(fromDir, from);
    const std::wstring target = Join(toDir, to);
    // The flags do not allow a copy, so a move to another volume fails with EXDEV, as rename does
    // on POSIX. MOVEFILE_WRITE_THROUGH makes the call return only when the move has reached the
    // disk.
    return WithBackOff(target, &source, [&] {
        return MoveFileExW(source.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
}

ssize_t pread(int fd, void* buffer, std::size_t size, off64_t offset) {
    // The offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1. On a
    // descriptor opened here ReadFile also moves the file's own position, so a caller must not mix
    // this with reads that rely on it.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    // A count is a DWORD, so one call asks for at most 1 GiB. A caller that wants more has to loop
    // on the number answered.
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!ReadFile(HandleOf(fd), buffer, want, &got, &at)) {
        const DWORD error = GetLastError();
        // With an explicit offset, a read that starts at or past the end is an error to Windows,
        // while POSIX answers 0 bytes.
        if (error == ERROR_HANDLE_EOF) return 0;
        return FailWith(error);
    }
    return static_cast<ssize_t>(got);
}

ssize_t pwrite(int fd, const void* buffer, std::size_t size, off64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD put = 0;
    // The same bound as in pread: of 3 GiB at most the first one is written, and the caller goes
    // on from the count answered.
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!WriteFile(HandleOf(fd), buffer, want, &put, &at)) return FailWith(GetLastError());
    return static_cast<ssize_t>(put);
}

int fsync(int fd) {
    if (FlushFileBuffers(HandleOf(fd))) return 0;
    const DWORD error = GetLastError();
    // A handle open for reading only has nothing of its own to flush.
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE ? 0 : FailWith(error);
}

int fdatasync(int fd) {
    // There is no separate flush for the data alone here, so the file's metadata is flushed with
    // it.
    return fsync(fd);
}

int flock(int fd, int operation) {
    const HANDLE h = HandleOf(fd);
    // The range starts at offset 0 and both halves of its length are at their maximum, so it
    // covers the file however far it grows. Unlocking has to name the same range. Unlike flock on
    // Linux, such a lock also keeps other handles from writing, and an exclusive one from reading.
    OVERLAPPED whole{};
    if (operation & LOCK_UN) return UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole) ? 0 : -1;
    DWORD how = 0;
    if (operation & LOCK_EX) how |= LOCKFILE_EXCLUSIVE_LOCK;
    if (operation & LOCK_NB) how |= LOCKFILE_FAIL_IMMEDIATELY;
    if (LockFileEx(h, how, 0, MAXDWORD, MAXDWORD, &whole)) return 0;
    const DWORD error = GetLastError();
    // A lock held elsewhere must read as "try again later" for LOCK_NB callers; ErrnoOf would make
    // EBUSY or EIO of these two errors.
    return Fail(error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK
                                                                           : ErrnoOf(error));
}

int rename(const wchar_t* from, const wchar_t* to) {
    const std::wstring source = LongForm(from);
    const std::wstring target = LongForm(to);
    return WithBackOff(target, &source, [&] {
        return MoveFileExW(source.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
}

int rename(const char* from, const wchar_t* to) {
    // The narrow path is taken as UTF-8. The other overload runs LongForm over it again, which
    // leaves a path that has its prefix as it is.
    return rename(LongForm(Widen(from)).c_str(), to);
}

int rmdir(const wchar_t* path) {
    return RemoveDirectoryW(LongForm(path).c_str()) ? 0 : FailWith(GetLastError());
}

int remove(const wchar_t* path) {
    const std::wstring target = LongForm(path);
    // A folder and a file need different system calls, so the attributes decide first. When they
    // cannot be read, the deletion is still tried and its own error is the answer.
    const DWORD found = GetFileAttributesW(target.c_str());
    if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY) &&
        !(found & FILE_ATTRIBUTE_REPARSE_POINT))
        return RemoveDirectoryW(target.c_str()) ? 0 : FailWith(GetLastError());
    return WithBackOff(target, nullptr, [&] { return DeleteFileW(target.c_str()) != 0; });
}

int unlink(const wchar_t* path) {
    const std::wstring target = LongForm(path);
    // DeleteFileW refuses a read-only file; WithBackOff clears that attribute and tries again,
    // since on POSIX only the folder's rights count.
    return WithBackOff(target, nullptr, [&] { return DeleteFileW(target.c_str()) != 0; });
}

int mkdir(const wchar_t* path, mode_t) {
    return CreateDirectoryW(LongForm(path).c_str(), nullptr) ? 0 : FailWith(GetLastError());
}

int access(const wchar_t* path, int mode) {
    const DWORD found = GetFileAttributesW(LongForm(path).c_str());
    if (found == INVALID_FILE_ATTRIBUTES) return FailWith(GetLastError());
    // Only existence and the read-only attribute are looked at, not the access rights. On a folder
    // the attribute does not forbid writing inside it, so folders are let through.
    if ((mode & W_OK) && (found & FILE_ATTRIBUTE_READONLY) && !(found & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(EACCES);
    return 0;
}

namespace {
// Replaces the last six X of `pattern` with letters until `make` succeeds with the name.
template <typename Make>
bool FillPattern(char* pattern, Make make) {
    const std::size_t length = std::strlen(pattern);
    if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return false;
    }
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Keeps two calls within the same clock tick apart, from different threads too, while the
    // process id in the seed keeps programs apart.
    static std::atomic<std::uint64_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t seed = GetTickCount64() ^
                             (static_cast<std::uint64_t>(GetCurrentProcessId()) << 20) ^
                             (++counter * 0x9E3779B97F4A7C15ULL);
        // Every attempt rewrites all six places, so the X's need to be there only at the first. A
        // failed call leaves the last name tried in `pattern`.
        for (std::size_t i = length - 6; i < length; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // The size of the array counts its closing NUL, so one is taken off to choose among
            // the 36 letters and digits. The upper bits of the seed are used because the low bits
            // of such a generator repeat quickly.
            pattern[i] = kLetters[(seed >> 33) % (sizeof kLetters - 1)];
        }
        if (make(LongForm(Widen(pattern)))) return true;
        // `make` has to set errno when it fails: a name already taken leads to another attempt, up
        // to 100, and another error ends the search.
        if (errno != EEXIST) return false;
    }
    return false;
}
}  // namespace

int mkostemp(char* pattern, int flags) {
    int fd = -1;
    FillPattern(pattern, [&](const std::wstring& path) {
        // O_EXCL makes the creation fail on a name that exists, so the file is this caller's own.
        // Of the caller's flags only O_APPEND is passed on.
        fd = OpenWide(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | (flags & O_APPEND), 0600);
        return fd >= 0;
    });
    return fd;
}

char* mkdtemp(char* pattern) {
    const bool made = FillPattern(pattern, [](const std::wstring& path) {
        if (CreateDirectoryW(path.c_str(), nullptr)) return true;
        // CreateDirectoryW does not set errno, which FillPattern reads to tell a taken name from a
        // real failure.
        FailWith(GetLastError());
        return false;
    });
    return made ? pattern : nullptr;
}

int statvfs(const wchar_t* path, struct statvfs* out) {
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExW(LongForm(path).c_str(), &available, &total, &free))
        return FailWith(GetLastError());
    *out = {};
    // Both block sizes stay at 1, so the counts are bytes: 5 GiB free to the user is an f_bavail
    // of 5368709120.
    out->f_blocks = total.QuadPart;
    out->f_bfree = free.QuadPart;
    out->f_bavail = available.QuadPart;
    return 0;
}

int fstatvfs(int fd, struct statvfs* out) {
    return statvfs(PathOf(fd).c_str(), out);
}

void* mmap(void*, std::size_t size, int protection, int, int fd, off64_t offset) {
    const bool write = (protection & PROT_WRITE) != 0;
    // The two zeros make the mapping as long as the file is now. An empty file cannot be mapped
    // and fails, so a file to be written through a view must get its size first, as
    // posix_fallocate gives it.
    const HANDLE mapping = CreateFileMappingW(
        HandleOf(fd), nullptr, write ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) {
        FailWith(GetLastError());
        return MAP_FAILED;
    }
    // The offset has to be a multiple of the system's allocation granularity, which is coarser
    // than a page. A size of 0 would map everything from the offset to the end.
    void* view = MapViewOfFile(mapping, write ? FILE_MAP_WRITE : FILE_MAP_READ,
                               static_cast<DWORD>(offset >> 32), static_cast<DWORD>(offset), size);
    const DWORD error = GetLastError();
    CloseHandle(mapping);  // the view keeps the mapping
    if (!view) {
        FailWith(error);
        return MAP_FAILED;
    }
    return view;
}

int munmap(void* address, std::size_t) {
    // The whole view is released whatever size is given, so the address must be the one that mmap
    // answered.
    return UnmapViewOfFile(address) ? 0 : -1;
}

// Answers the error number itself and leaves errno alone, as POSIX defines this call.
int posix_fallocate(int fd, off64_t offset, off64_t length) {
    // NTFS gives a file its clusters when it grows: setting the end is the reservation, and a
    // full disk fails here rather than on a write into a mapping.
    const HANDLE h = HandleOf(fd);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) return EIO;
    // Setting the end could also cut the file, so one that is long enough is left as it is: with
    // 100 bytes, offset 0 and length 80 change nothing, while offset 100 and length 50 make it
    // 150.
    if (size.QuadPart >= offset + length) return 0;
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = offset + length;
    if (SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end)) return 0;
    return GetLastError() == ERROR_DISK_FULL ? ENOSPC : EIO;
}

long sysconf(int name) {
    // The page size is the one value known here; another name answers -1.
    if (name != _SC_PAGESIZE) return -1;
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<long>(info.dwPageSize);
}

namespace {

HANDLE ConsoleEvent() {
    // The event resets itself when a wait ends, so each setting lets one sigwait through. Set
    // while nobody waits, it stays set for the next call.
    static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}
// Holds the latest signal only: when two console events come before sigwait reads it, the later
// one is what it answers.
std::atomic<int> g_consoleSignal{0};

BOOL WINAPI OnConsoleEvent(DWORD type) {
    // The system calls this on a thread of its own. The signal is stored before the event is set,
    // so that the woken sigwait finds it. Ctrl-Break, closing the console, logging off and
    // shutting down all arrive as SIGTERM.
    g_consoleSignal = type == CTRL_C_EVENT ? SIGINT : SIGTERM;
    SetEvent(ConsoleEvent());
    // TRUE says the event was handled, which keeps the default handler from ending the process at
    // Ctrl-C.
    return TRUE;
}

}  // namespace

int sigemptyset(sigset_t* set) {
    *set = 0;
    return 0;
}

int sigfillset(sigset_t* set) {
    *set = ~sigset_t{0};
    return 0;
}

// A set is a mask with one bit for each signal number: SIGINT, which is 2, sets the value 4.
int sigaddset(sigset_t* set, int signal) {
    *set |= sigset_t{1} << signal;
    return 0;
}

int sigwait(const sigset_t*, int* signal) {
    // The handler is installed by the first call and stays. Until then a Ctrl-C has its default
    // effect and ends the program. The set passed in is not looked at: whichever console event
    // comes is answered.
    static const bool installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    (void)installed;
    WaitForSingleObject(ConsoleEvent(), INFINITE);
    *signal = g_consoleSignal;
    return 0;
}

std::filesystem::path SystemPath(const std::filesystem::path& path) {
    return LongPath(path);
}

int FolderNames(const std::filesystem::path& folder, std::vector<std::filesystem::path>& names) {
    const std::wstring pattern = LongForm(folder.native() + L"\\*");
    WIN32_FIND_DATAW found;
    // FindExInfoBasic leaves out the short 8.3 names, which are not used here, and the large fetch
    // takes fewer trips to the disk for big folders.
    const HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : ErrnoOf(error);  // nothing at all: empty
    }
    int result = 0;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.emplace_back(name);
    } while (FindNextFileW(h, &found));
    // The loop ends on the end of the list and on a failure alike; only the error tells them
    // apart. It is read before FindClose can change it, and the names gathered so far stay in
    // `names`.
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) result = ErrnoOf(error);
    FindClose(h);
    return result;
}

int CreateFolders(const std::filesystem::path& folder) {
    const std::wstring path = LongForm(folder.native());
    DWORD found = GetFileAttributesW(path.c_str());
    if (found != INVALID_FILE_ATTRIBUTES) return (found & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
    const std::filesystem::path parent = folder.parent_path();
    // The folders above are made first: for "C:\g\a\b" with only "C:\g" there, the recursion stops
    // at "C:\g", then makes "a", then "b". The parent of a root is the root itself, and the
    // comparison ends the recursion there.
    if (!parent.empty() && parent != folder)
        if (const int err = CreateFolders(parent)) return err;
    if (CreateDirectoryW(path.c_str(), nullptr)) return 0;
    const DWORD error = GetLastError();
    found = GetFileAttributesW(path.c_str());  // made meanwhile by another thread, or a file
    // Losing the race to another thread that made the same folder counts as success; a file that
    // took the name is ENOTDIR.
    if (error == ERROR_ALREADY_EXISTS && found != INVALID_FILE_ATTRIBUTES)
        return (found & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
    return ErrnoOf(error);
}

std::filesystem::path RealPath(const std::filesystem::path& path, std::error_code& ec) {
    ec.clear();
    // Opening the path is what resolves its links, so it must exist; FinalPath then asks the
    // handle where it ended up.
    const HANDLE h = OpenForAttributes(LongForm(path.native()), FILE_READ_ATTRIBUTES, false);
    if (h == INVALID_HANDLE_VALUE) {
        ec = std::error_code(ErrnoOf(GetLastError()), std::generic_category());
        return {};
    }
    std::wstring real = FinalPath(h);
    const DWORD error = GetLastError();
    CloseHandle(h);
    if (real.empty()) {
        ec = std::error_code(ErrnoOf(error), std::generic_category());
        return {};
    }
    // Back to the everyday form, as players see it and std::filesystem joins it; the calls here
    // give it its long form again where it needs one.
    if (Starts(real, L"\\\\?\\UNC\\"))
        real = L"\\\\" + real.substr(8);
    else if (Starts(real, L"\\\\?\\") && real.size() > 6 && real[5] == L':')
        real = real.substr(4);
    // "\\?\UNC\srv\share\x" has become "\\srv\share\x" and "\\?\C:\g" has become "C:\g". A long
    // form without a drive letter keeps its prefix, since it has no everyday form to return to.
    return real;
}
