/*
 * Works out how the game client is started and spawns it without waiting for it to end. Outside
 * Windows, PlanClientLaunch makes the choices and fills a ClientCommand, and LaunchClient turns
 * that into argument and environment arrays for the spawn call. On Windows a single LaunchClient
 * passes one command line to StartDetachedProcess. Both ways check first that the client is a
 * regular file in the game folder.
 */
#include "flow/client_launch.h"

#ifdef _WIN32
#include "platform/detached_process.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

extern char** environ;
#endif

std::string LaunchStamp(std::chrono::system_clock::time_point now, long long offset) {
    // The casts below keep the low 32 bits, so a sum of 2147483648 is written as "-2147483648".
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count() + offset;
    // Written as the client reads it: a signed 32-bit number.
    return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds)));
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> words;
    std::string word;
    for (char c : commandLine) {
        if (c == ' ' || c == '\t') {
            // A run of separators adds no empty words: "a", two spaces and "b" give two words. The
            // clear puts the moved-from string back into a known state.
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

#ifdef _WIN32
LaunchOutcome LaunchClient(const std::filesystem::path& gameDir, const std::string& argument,
                           const std::string& stamp, const std::string& runner) {
    // One command line, exactly the one built here, as the client has always been given it.
    const std::filesystem::path client = gameDir / kClientFileName;
    struct stat st {};
    if (::stat(client.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return LaunchOutcome::Failed;
    const std::string line = std::string(kClientFileName) + " " + argument + " " + stamp;
    const bool started = runner.empty() ? StartDetachedProcess(client, line, gameDir)
                                        : StartDetachedProcess({}, runner + " " + line, gameDir);
    return started ? LaunchOutcome::Started : LaunchOutcome::Failed;
}
#else
bool IsWindowsProgram(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char magic[2] = {};
    const ssize_t n = ::read(fd, magic, sizeof magic);
    ::close(fd);
    // A file shorter than two bytes is no Windows program, and neither is one that cannot be
    // opened, so without a runner both take the direct start.
    return n == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

std::optional<std::filesystem::path> FindOnPath(const std::string& name, const char* pathValue) {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    const std::string path = pathValue ? pathValue : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= path.size()) {
        // The last entry has no colon, so its end falls back to the length. For "/a:/b" the ends
        // are 2 and 5, and begin then becomes 6, past the length, which ends the loop.
        const std::size_t end = std::min(path.find(':', begin), path.size());
        const std::string folder = path.substr(begin, end - begin);
        begin = end + 1;
        if (folder.empty()) continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        struct stat st {};
        // Folders can carry the execute bit too, so the file type is checked as well.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

ClientCommand PlanClientLaunch(const std::filesystem::path& gameDir, const std::string& argument,
                               const std::string& stamp, const std::string& runner) {
    ClientCommand command;
    const std::filesystem::path client = gameDir / kClientFileName;
    struct stat st {};
    // Checked before a runner is considered, or a missing client could pass for a runner that
    // started.
    if (::stat(client.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        command.outcome = LaunchOutcome::Failed;
        return command;
    }
    // Splitting after joining means that spaces inside the argument separate words: "a b" with
    // stamp "5" gives client.exe, a, b and 5.
    command.args = SplitCommandLine(std::string(kClientFileName) + " " + argument + " " + stamp);
    if (!runner.empty()) {
        // Set by the player or the build: found like any tool of the system.
        command.program = runner;
        command.searchPath = true;
        command.args.insert(command.args.begin(), runner);
    } else if (IsWindowsProgram(client)) {
        const std::optional<std::filesystem::path> wine = FindOnPath("wine", std::getenv("PATH"));
        if (!wine) {
            command.outcome = LaunchOutcome::NoWine;
            return command;
        }
        command.program = wine->string();
        command.args.insert(command.args.begin(), "wine");
        if (!std::getenv("WINEDEBUG")) command.environment.push_back("WINEDEBUG=-all");
    } else {
        // The relative path is resolved after the child has changed to the game folder.
        command.program = "./" + std::string(kClientFileName);  // in the game folder only
    }
    return command;
}

LaunchOutcome LaunchClient(const std::filesystem::path& gameDir, const std::string& argument,
                           const std::string& stamp, const std::string& runner) {
    ClientCommand command = PlanClientLaunch(gameDir, argument, stamp, runner);
    if (command.outcome != LaunchOutcome::Started) return command.outcome;
    // The arrays borrow pointers into the strings of command, so it must stay alive and unchanged
    // until the spawn call returns.
    std::vector<char*> argv;
    for (auto& w : command.args) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    for (auto& e : command.environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, gameDir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);  // the launcher may block signals; the client not
    // Ignored signals stay ignored across an exec, so they are set back to their defaults for the
    // client.
    posix_spawnattr_setsigdefault(&attr, &all);
    // Its own session: the client outlives the launcher and a Ctrl-C meant for it.
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const char* program = command.program.c_str();
    // Both calls return an error number, zero on success, and do not report through errno.
    const int rc = command.searchPath
                       ? posix_spawnp(&pid, program, &actions, &attr, argv.data(), envp.data())
                       : posix_spawn(&pid, program, &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? LaunchOutcome::Started : LaunchOutcome::Failed;
}
#endif
