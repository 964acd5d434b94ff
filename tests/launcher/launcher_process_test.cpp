// The launcher program itself: its command line, a quiet stderr, its log, and one launcher per
// game folder (a second one brings the first forward and ends with 0).
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "run_log.h"
#include "temp_dir.h"

namespace {
QProcessEnvironment Environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.remove("XDG_RUNTIME_DIR");  // Qt warns about it: the warning must not reach stderr
    env.remove("QTWEBENGINE_CHROMIUM_FLAGS");
    return env;
}

std::string Log(const TempDir& game) {
    const auto path = game / RunLog::kFileName;
    return std::filesystem::exists(path) ? ReadFile(path) : std::string();
}

// Waits up to `ms` for the game folder's log to hold `text`.
bool WaitForLog(const TempDir& game, const std::string& text, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (Log(game).find(text) != std::string::npos) return true;
        QThread::msleep(50);
    }
    return false;
}

struct Launcher {
    QProcess process;
    explicit Launcher(const QStringList& args) {
        process.setProcessEnvironment(Environment());
        process.start(ZORV_LAUNCHER_BINARY, args);
    }
    ~Launcher() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};
}  // namespace

TEST(LauncherProgram, HelpAndBadFoldersNeedNoWindow) {
    QProcess help;
    QProcessEnvironment env = Environment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    help.setProcessEnvironment(env);
    help.start(ZORV_LAUNCHER_BINARY, {"--help"});
    ASSERT_TRUE(help.waitForFinished(10000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().contains("--dir"));

    QProcess bad;
    bad.setProcessEnvironment(env);
    bad.start(ZORV_LAUNCHER_BINARY, {"--dir", "/nonexistent/zorv"});
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("/nonexistent/zorv"));
}

TEST(LauncherProgram, QuietOnStderrWithALogInTheGameFolderAndOneLauncherPerFolder) {
    TempDir game;
    Launcher first({"--dir", QString::fromStdString(game.path().string())});
    ASSERT_TRUE(first.process.waitForStarted(10000));
    // Started: the log says so, and the web engine has had time to say what it says.
    ASSERT_TRUE(WaitForLog(game, "zorv-launcher", 20000)) << Log(game);
    ASSERT_TRUE(WaitForLog(game, "trang tin tức", 30000)) << Log(game);

    // A second launcher on the same folder, started from elsewhere with a path that is spelt
    // differently, brings the first forward and ends at once with 0.
    QProcess second;
    second.setProcessEnvironment(Environment());
    second.setWorkingDirectory("/");
    second.start(ZORV_LAUNCHER_BINARY,
                 {"--dir", QString::fromStdString((game / "." / "").string())});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_TRUE(WaitForLog(game, "yêu cầu đưa cửa sổ lên trước", 10000)) << Log(game);
    EXPECT_EQ(first.process.state(), QProcess::Running);

    first.process.kill();
    first.process.waitForFinished(10000);
    const QByteArray err = first.process.readAllStandardError();
    EXPECT_FALSE(err.contains("qt.webenginecontext")) << err.constData();
    EXPECT_FALSE(err.contains("XDG_RUNTIME_DIR")) << err.constData();
    EXPECT_FALSE(err.contains(":ERROR:")) << err.constData();
}

TEST(LauncherProgram, VerboseShowsQtsMessages) {
    TempDir game;
    Launcher launcher({"--verbose", "--dir", QString::fromStdString(game.path().string())});
    ASSERT_TRUE(WaitForLog(game, "trang tin tức", 30000)) << Log(game);
    launcher.process.kill();
    launcher.process.waitForFinished(10000);
    const QByteArray err = launcher.process.readAllStandardError();
    EXPECT_TRUE(err.contains("XDG_RUNTIME_DIR")) << err.constData();
}
