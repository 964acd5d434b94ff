// The POSIX file calls the engine is written with, on Windows: the same names and meanings, built
// on the Win32 calls that give them (CreateFileW, GetFileInformationByHandleEx, MoveFileExW,
// LockFileEx, FlushFileBuffers, GetDiskFreeSpaceExW). Included ahead of every engine file of a
// Windows build (see engine/CMakeLists.txt), so that the engine keeps one code path.
//
// Paths are UTF-16 (std::filesystem::path::c_str() on Windows) or, relative to an open folder,
// UTF-8. Files are opened with every sharing mode, so that, as on POSIX, an open file can still
// be renamed or deleted. Handles are never inherited by child processes. Nothing here ever
// follows a reparse point (a symbolic link or a junction) when O_NOFOLLOW, AT_SYMLINK_NOFOLLOW or
// O_DIRECTORY with O_NOFOLLOW asks it not to: such a name answers ELOOP, or S_IFLNK from fstatat.
#pragma once

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

// Flags of open() that the C runtime lacks, out of the range of its own.
#define O_NOFOLLOW 0x01000000
#define O_DIRECTORY 0x02000000
#define O_CLOEXEC 0   // handles are never inherited
#define O_NONBLOCK 0  // no FIFOs here: a pipe or a device is refused before it is read
#define O_NOCTTY 0

#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100
#define S_IFLNK 0xA000
#define S_ISLNK(m) (((m)&S_IFMT) == S_IFLNK)

#define S_ISVTX 01000
#define POSIX_FADV_SEQUENTIAL 2
inline int posix_fadvise(int, off64_t, off64_t, int) {
    return 0;
}

// One user owns everything a Windows process makes; there is no other to tell apart.
using uid_t = unsigned int;
inline uid_t geteuid() {
    return 0;
}

// Per-thread locales: Windows takes names as UTF-16 and needs none; these do nothing.
using locale_t = void*;
#define LC_CTYPE_MASK 1
inline locale_t newlocale(int, const char*, locale_t) {
    return nullptr;
}
inline locale_t uselocale(locale_t) {
    return nullptr;
}
inline void freelocale(locale_t) {}

#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8

// Sizes and modes of the whole file (64-bit) and of folders and reparse points, not only of what
// the C runtime knows as files.
#undef fstat
#define fstat zorv_fstat
int zorv_fstat(int fd, struct _stat64* st);

// stat() (a macro of the C runtime for _stat64) and lstat() on UTF-16 paths; lstat() answers
// S_IFLNK for a reparse point.
int _stat64(const wchar_t* path, struct _stat64* st);
int lstat(const wchar_t* path, struct _stat64* st);

int open(const wchar_t* path, int flags, ...);
int openat(int dirFd, const char* name, int flags, ...);
int fstatat(int dirFd, const char* name, struct _stat64* st, int flags);
int fchmod(int fd, mode_t mode);
int fchmodat(int dirFd, const char* name, mode_t mode, int flags);
int utimensat(int dirFd, const char* name, const struct timespec times[2], int flags);
int utimensat(int dirFd, const wchar_t* path, const struct timespec times[2], int flags);
int mkdirat(int dirFd, const char* name, mode_t mode);
int unlinkat(int dirFd, const char* name, int flags);
#define AT_REMOVEDIR 0x200
int renameat(int fromDir, const char* from, int toDir, const char* to);
ssize_t pread(int fd, void* buffer, std::size_t size, off64_t offset);
ssize_t pwrite(int fd, const void* buffer, std::size_t size, off64_t offset);
int fsync(int fd);
int fdatasync(int fd);
int flock(int fd, int operation);
// Grows the file to offset + length at least; answers 0 or an errno value (ENOSPC: disk full).
int posix_fallocate(int fd, off64_t offset, off64_t length);
#define _SC_PAGESIZE 30
long sysconf(int name);

// Moves `from` over `to` (replacing it, written through to the disk); a target another program
// holds open without sharing (an antivirus scanning it, the game still running) is tried again
// for a few seconds before the move fails with EBUSY.
int rename(const wchar_t* from, const wchar_t* to);
int rename(const char* from, const wchar_t* to);  // `from` in UTF-8
int unlink(const wchar_t* path);
int rmdir(const wchar_t* path);
// A file or an empty folder.
int remove(const wchar_t* path);
// A new file named by `pattern` (UTF-8) with its last six X replaced, open for reading and
// writing; it never opens an existing file or a link.
int mkostemp(char* pattern, int flags);
int mkdir(const wchar_t* path, mode_t mode);
int access(const wchar_t* path, int mode);
int chmod(const wchar_t* path, mode_t mode);
// A new folder named by `pattern` (UTF-8) with its last six X replaced.
char* mkdtemp(char* pattern);

// Signals as a console program gets them: Ctrl-C, Ctrl-Break and the console closing arrive as
// SIGINT or SIGTERM to sigwait() (SetConsoleCtrlHandler), which then answers them instead of
// the default handler that would end the process.
typedef _sigset_t sigset_t;
int sigemptyset(sigset_t* set);
int sigfillset(sigset_t* set);
int sigaddset(sigset_t* set, int signal);
int sigwait(const sigset_t* set, int* signal);

#endif  // _WIN32
