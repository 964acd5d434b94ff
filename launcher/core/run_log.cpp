/*
 * Keeps one log for the whole process, its state in a single LogFile that the public functions
 * reach through Log() and guard with its mutex. Write builds the stamped line, gives it to the
 * echo, rotates the file if the line would pass the bound, then appends it. The size is counted in
 * memory, set at Open and advanced by Write. OpenForAppend and Rotate take no lock themselves.
 */
#include "run_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "download/url_redaction.h"

namespace {
struct LogFile {
    std::mutex mutex;
    int fd = -1;
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::uintmax_t maxBytes = RunLog::kDefaultMaxBytes;
    std::function<void(const std::string&)> echo;
};

// Built on first use, so a line written before main, from another static's constructor, finds a
// ready mutex.
LogFile& Log() {
    static LogFile log;
    return log;
}

// Readable by support, writable by its owner alone: a log an older run left open to others is
// closed to them again.
int OpenForAppend(const std::filesystem::path& path) {
    // O_NOFOLLOW makes the open fail when the log's name is a symbolic link, and O_CLOEXEC keeps
    // the descriptor out of programs started by exec.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    struct stat st {};
    // 022 is the write bits of group and others: a file of mode 0664 becomes 0664 & 0755 = 0644.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && (st.st_mode & 022) != 0)
        ::fchmod(fd, st.st_mode & 0755);
    return fd;
}

// The current log becomes the ".1" one; a new, empty log takes its place. Called locked.
void Rotate(LogFile& log) {
    ::close(log.fd);
    std::filesystem::path old = log.path;
    old += ".1";
    std::error_code ignored;
    // A failed rename is ignored: the old file is then opened again and appended to.
    std::filesystem::rename(log.path, old, ignored);
    log.fd = OpenForAppend(log.path);
    log.size = 0;
}

std::string Stamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}
}  // namespace

bool RunLog::Open(const std::filesystem::path& dir, std::uintmax_t maxBytes) {
    LogFile& log = Log();
    std::lock_guard lock(log.mutex);
    if (log.fd >= 0) ::close(log.fd);
    log.path = dir / kFileName;
    log.maxBytes = maxBytes;
    log.fd = OpenForAppend(log.path);
    if (log.fd < 0) return false;
    // An O_APPEND descriptor starts at offset 0, so the length an earlier run left is found by
    // seeking to the end.
    const off_t end = ::lseek(log.fd, 0, SEEK_END);
    log.size = end > 0 ? static_cast<std::uintmax_t>(end) : 0;
    if (log.size >= log.maxBytes) Rotate(log);
    return log.fd >= 0;
}

void RunLog::Close() {
    LogFile& log = Log();
    std::lock_guard lock(log.mutex);
    if (log.fd >= 0) ::close(log.fd);
    // The echo stays set, so Write still hands lines to it after the file is closed.
    log.fd = -1;
}

bool RunLog::IsOpen() {
    LogFile& log = Log();
    std::lock_guard lock(log.mutex);
    return log.fd >= 0;
}

void RunLog::Write(const std::string& utf8) {
    LogFile& log = Log();
    std::lock_guard lock(log.mutex);
    if (log.fd < 0 && !log.echo) return;
    std::string line = Stamp();
    // Credentials are taken out before the echo and the file see the text.
    for (char c : StripUrlCredentials(utf8)) {
        line += c;
        if (c == '\n') line += "    ";  // continuation lines stand out from new entries
    }
    line += '\n';
    // The mutex is held and is not recursive, so an echo that calls back into RunLog would
    // deadlock.
    if (log.echo) log.echo(line);
    if (log.fd < 0) return;
    // With a bound of 262144 and a size of 262100, a 50-byte line makes 262150 and rotates first.
    // An empty log takes even a line longer than the bound, since rotating would gain no room.
    if (log.size > 0 && log.size + line.size() > log.maxBytes) {
        Rotate(log);
        if (log.fd < 0) return;
    }
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(log.fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a full disk loses log lines, never the run
        done += static_cast<std::size_t>(n);
    }
    log.size += done;
}

void RunLog::SetEcho(std::function<void(const std::string& line)> echo) {
    LogFile& log = Log();
    std::lock_guard lock(log.mutex);
    log.echo = std::move(echo);
}
