/*
 * Finds a program on PATH and runs it as a child process, gathering its output through a single
 * pipe. RunProgram reads that pipe to its end before it waits for the child, because a child
 * blocked on a full pipe would never exit. Small owning structs release the descriptors and spawn
 * actions on every way out, including a throw.
 */
#include "program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "publish_error.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kKeptOutput = 64 * 1024;

// Owns a descriptor; -1 means there is nothing to close.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};
}  // namespace

fs::path FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // After the last piece, start is one past the size of dirs, which ends the loop.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        if (dir.empty() || dir[0] != '/') continue;  // never the current folder
        const fs::path candidate = fs::path(dir) / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

ProgramResult RunProgram(const fs::path& program, const std::vector<std::string>& args,
                         const fs::path& workDir) {
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copies that dup2 makes
    // for stdout and stderr do not inherit that flag and stay open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw PublishError(std::string("cannot make a pipe: ") + std::strerror(errno));
    Fd readEnd{pipeFds[0]}, writeEnd{pipeFds[1]};

    SpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, writeEnd.fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&spawn.actions, writeEnd.fd, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&spawn.actions, workDir.c_str());

    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, program.c_str(), &spawn.actions, nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself instead of setting errno.
    if (rc != 0) throw PublishError(program.string() + ": " + std::strerror(rc));
    ::close(writeEnd.fd);
    // Keeps ~Fd from closing the number a second time. The close has to come before the read loop:
    // while this process held a write end, read would never report end of file.
    writeEnd.fd = -1;

    ProgramResult result;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(readEnd.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(n));
        // Trimming starts only above 128 KiB and cuts back to the last 64 KiB, so bytes are not
        // shifted on every read; the check after the loop does the final cut.
        if (result.output.size() > 2 * kKeptOutput)
            result.output.erase(0, result.output.size() - kKeptOutput);
    }
    if (result.output.size() > kKeptOutput)
        result.output.erase(0, result.output.size() - kKeptOutput);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
