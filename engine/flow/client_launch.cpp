#include "flow/client_launch.h"

#ifdef _WIN32
#include "platform/detached_process.h"
#else
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;
#endif

std::string LaunchStamp(std::chrono::system_clock::time_point now, long long offset) {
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
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

bool LaunchClient(const std::filesystem::path& gameDir, const std::string& argument,
                  const std::string& stamp, const std::string& runner) {
    const std::filesystem::path client = gameDir / kClientFileName;
#ifdef _WIN32
    // One command line, exactly the one built here, as the client has always been given it.
    std::error_code error;
    if (!std::filesystem::is_regular_file(client, error)) return false;
    const std::string line = std::string(kClientFileName) + " " + argument + " " + stamp;
    if (!runner.empty()) return StartDetachedProcess({}, runner + " " + line, gameDir);
    return StartDetachedProcess(client, line, gameDir);
#else
    struct stat st {};
    if (::stat(client.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;

    std::vector<std::string> words =
        SplitCommandLine(std::string(kClientFileName) + " " + argument + " " + stamp);
    std::string program = "./" + std::string(kClientFileName);  // in the game folder only
    if (!runner.empty()) {
        words.insert(words.begin(), runner);
        program = runner;  // a setting of the build: found like any tool of the system
    }
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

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
    posix_spawnattr_setsigdefault(&attr, &all);
    // Its own session: the client outlives the launcher and a Ctrl-C meant for it.
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int rc = runner.empty()
                       ? posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                       : posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
#endif
}
