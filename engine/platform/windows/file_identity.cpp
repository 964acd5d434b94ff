/*
 * Answers a file's identity from three queries on its open handle; when one fails, nothing is
 * filled in. FileIdentityAt opens the name for reading, asks FileIdentityOf and closes the
 * descriptor again, so it needs the right to read the file.
 */
#include "platform/file_identity.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// FILETIME-style counts of 100 ns.
std::int64_t Ns(const LARGE_INTEGER& t) {
    return static_cast<std::int64_t>(t.QuadPart) * 100;
}

}  // namespace

bool FileIdentityOf(int fd, FileIdentity& out) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return false;
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) ||
        !GetFileInformationByHandle(h, &info))
        return false;
    // openat opens folders too, and a descriptor from elsewhere may be a link's own, so both are
    // turned away here.
    if (basic.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    out.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    out.modifiedNs = Ns(basic.LastWriteTime);
    out.changedNs = Ns(basic.ChangeTime);
    // The index comes in two halves: high 1 and low 2 give 0x100000002.
    out.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    out.device = info.dwVolumeSerialNumber;
    return true;
}

bool FileIdentityAt(int dirFd, const char* name, FileIdentity& out) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool known = FileIdentityOf(fd, out);
    ::close(fd);
    return known;
}
