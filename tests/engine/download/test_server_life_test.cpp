// The test server ends with the test process, however that ends: an aborted test must not leave
// it running (it would hold ctest's output open and ctest would wait for ever).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "temp_dir.h"
#include "test_server.h"

namespace {
// Running, and not a zombie waiting to be reaped.
bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    if (!(stat >> pidText >> name >> state)) return false;
    return state != "Z" && state != "X";
}
}  // namespace

TEST(TestServerLife, EndsWhenItsProcessAborts) {
    TempDir dir;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        TestServer server(dir.path());
        const pid_t serverPid = server.pid();
        (void)!::write(pipeFds[1], &serverPid, sizeof serverPid);
        std::abort();  // no destructor runs
    }
    ::close(pipeFds[1]);
    pid_t serverPid = 0;
    ASSERT_EQ(::read(pipeFds[0], &serverPid, sizeof serverPid),
              static_cast<ssize_t>(sizeof serverPid));
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    bool alive = true;
    for (int i = 0; i < 500 && (alive = Alive(serverPid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (alive) ::kill(serverPid, SIGKILL);
    EXPECT_FALSE(alive);
}
