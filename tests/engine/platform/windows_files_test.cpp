// The Windows side of the engine's file calls, on real files: moves over files that are open or
// read-only or held by another program, the run lock, links refused, reads and writes at
// offsets, free space, and paths longer than the classic 260 characters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A handle that shares nothing, as an antivirus or a running game holds a file.
struct ExclusiveHolder {
    HANDLE h;
    // A share mode of 0 makes other opens of the file fail while this handle lives. The open
    // itself can fail, so a test checks h before relying on the hold.
    explicit ExclusiveHolder(const fs::path& p)
        : h(CreateFileW(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~ExclusiveHolder() { Release(); }
    // Resetting the handle lets the destructor run after an explicit Release without closing it
    // twice.
    void Release() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
};

}  // namespace

TEST(WindowsFiles, MovesReplaceReadOnlyFilesAndReportHeldOnes) {
    TempDir dir;
    WriteFile(dir / "new", "new");
    WriteFile(dir / "old", "old");
    // The target loses its write permission, yet the move must still replace it, as POSIX rename
    // does not look at the mode of the target file.
    ASSERT_EQ(::chmod((dir / "old").c_str(), 0444), 0);
    EXPECT_EQ(::rename((dir / "new").c_str(), (dir / "old").c_str()), 0) << errno;
    EXPECT_EQ(ReadFile(dir / "old"), "new");

    // Held by another program without sharing: tried again with back-off, then reported.
    WriteFile(dir / "next", "next");
    ExclusiveHolder holder(dir / "old");
    ASSERT_NE(holder.h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::rename((dir / "next").c_str(), (dir / "old").c_str()), -1);
    EXPECT_TRUE(errno == EBUSY || errno == EACCES) << errno;
    // A failed move must leave the source in place, so that the same move can succeed once the
    // holder lets go.
    EXPECT_EQ(ReadFile(dir / "next"), "next");
    holder.Release();
    EXPECT_EQ(::rename((dir / "next").c_str(), (dir / "old").c_str()), 0) << errno;
    EXPECT_EQ(ReadFile(dir / "old"), "next");
    EXPECT_EQ(::unlink((dir / "old").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir / "old"));
}

TEST(WindowsFiles, RunLockIsExclusiveUntilClosed) {
    TempDir dir;
    const fs::path lock = dir / "zorv.lock";
    // An flock lock belongs to the open file, not to the process, so two separate opens compete
    // here just as two running programs would.
    const int first = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    const int second = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(::flock(first, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(::flock(second, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    ::close(first);
    // Closing the first descriptor is what gives up its lock; there is no explicit unlock.
    EXPECT_EQ(::flock(second, LOCK_EX | LOCK_NB), 0);
    ::close(second);
}

TEST(WindowsFiles, FoldersFilesAndOffsets) {
    TempDir dir;
    fs::create_directory(dir / "sub");
    WriteFile(dir / "sub/file", "0123456789");
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    ASSERT_GE(folder, 0);
    struct stat st {};
    // The path is resolved against the folder descriptor, not the current directory.
    EXPECT_EQ(::fstatat(folder, "sub/file", &st, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 10);
    EXPECT_EQ(::fstatat(folder, "sub", &st, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(::fstatat(folder, "none", &st, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    // O_DIRECTORY must refuse a plain file, with ENOTDIR as the reason.
    EXPECT_EQ(::openat(folder, "sub/file", O_RDONLY | O_DIRECTORY), -1);
    EXPECT_EQ(errno, ENOTDIR);

    const int file = ::openat(folder, "sub/file", O_RDWR | O_NOFOLLOW);
    ASSERT_GE(file, 0);
    // Writing at offset 4 turns the content into 0123ab6789, so four bytes from offset 3 read
    // "3ab6". Both calls carry their own offset.
    EXPECT_EQ(::pwrite(file, "ab", 2, 4), 2);
    char got[4] = {};
    EXPECT_EQ(::pread(file, got, 4, 3), 4);
    EXPECT_EQ(std::string(got, 4), "3ab6");
    EXPECT_EQ(::pread(file, got, 4, 10), 0);  // at the end
    EXPECT_EQ(::fstat(file, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(::fsync(file), 0);
    ::close(file);
    ::close(folder);

    struct statvfs space {};
    EXPECT_EQ(::statvfs(dir.path().c_str(), &space), 0);
    // Free space is the number of available blocks times the fragment size, which gives bytes.
    EXPECT_GT(space.f_bavail * space.f_frsize, 0u);
}

TEST(WindowsFiles, PathsLongerThanTheClassicLimit) {
    TempDir dir;
    fs::path deep = dir.path();
    // Six names of 60 characters with their separators add 366 characters to the path, well past
    // 260, while each single name stays under the usual limit of 255.
    for (int i = 0; i < 6; ++i) deep /= std::wstring(60, static_cast<wchar_t>(L'a' + i));
    ASSERT_GT(deep.wstring().size(), 300u);
    fs::path at = dir.path();
    // mkdir creates only the last part of a path, so the folders are made one level at a time from
    // the top.
    for (const auto& part : fs::relative(deep, dir.path())) {
        at /= part;
        ASSERT_TRUE(::mkdir(at.c_str(), 0755) == 0 || errno == EEXIST) << errno;
    }
    // The accented name also checks that characters outside ASCII survive in a long path.
    const fs::path file = deep / L"Tệp tin.txt";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << errno;
    EXPECT_EQ(::write(fd, "deep", 4), 4);
    ::close(fd);
    EXPECT_EQ(::rename(file.c_str(), (deep / L"moved").c_str()), 0) << errno;
    EXPECT_EQ(::access((deep / L"moved").c_str(), F_OK), 0);
    EXPECT_EQ(::unlink((deep / L"moved").c_str()), 0);
}
