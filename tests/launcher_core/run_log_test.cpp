// The run log: stamped lines, appended across runs, kept to its bound by moving the full log to
// launcher.log.1, and whole lines when several threads write at once.
#include "run_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>

#include "temp_dir.h"

namespace {
std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::istringstream in(ReadFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::regex kStamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} .*)");
}  // namespace

TEST(RunLog, AppendsStampedLinesAndKeepsToItsBound) {
    TempDir game;
    const auto log = game / RunLog::kFileName;
    const auto old = game / (std::string(RunLog::kFileName) + ".1");
    ASSERT_TRUE(RunLog::Open(game.path(), 1000));
    RunLog::Write("first run");
    RunLog::Close();
    RunLog::Write("not written: the log is closed");
    ASSERT_TRUE(RunLog::Open(game.path(), 1000));
    RunLog::Write("second run\nwith a second line");
    auto lines = Lines(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[0], kStamped)) << lines[0];
    EXPECT_NE(lines[0].find("first run"), std::string::npos);
    EXPECT_NE(lines[1].find("second run"), std::string::npos);
    EXPECT_EQ(lines[2], "    with a second line");  // continuation, not a new entry

    for (int i = 0; i < 100; ++i) RunLog::Write("line " + std::to_string(i) + std::string(30, '.'));
    EXPECT_LE(std::filesystem::file_size(log), 1000u);
    EXPECT_LE(std::filesystem::file_size(old), 1000u);
    lines = Lines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("line 99."), std::string::npos);
    const auto before = Lines(old);
    ASSERT_FALSE(before.empty());
    // The older file ends where the newer begins.
    const auto number = [](const std::string& line) {
        return std::stoi(line.substr(line.find("line ") + 5));
    };
    EXPECT_EQ(number(before.back()) + 1, number(lines.front()));
    RunLog::Close();

    // A log already over its bound is moved aside when the next run opens it.
    WriteFile(log, std::string(3000, 'x') + "\n");
    ASSERT_TRUE(RunLog::Open(game.path(), 1000));
    RunLog::Write("fresh");
    EXPECT_EQ(Lines(log).size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(old), 3001u);
    RunLog::Close();
}

TEST(RunLog, LinesFromManyThreadsStayWhole) {
    TempDir game;
    ASSERT_TRUE(RunLog::Open(game.path()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                RunLog::Write("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    for (auto& thread : threads) thread.join();
    RunLog::Close();
    const auto lines = Lines(game / RunLog::kFileName);
    ASSERT_EQ(lines.size(), 800u);
    const std::regex whole(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} thread \d line \d+)");
    for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

TEST(RunLog, NeverWritesThroughALink) {
    TempDir game, elsewhere;
    WriteFile(elsewhere / "victim", "keep");
    std::filesystem::create_symlink(elsewhere / "victim", game / RunLog::kFileName);
    EXPECT_FALSE(RunLog::Open(game.path()));
    RunLog::Write("nothing");
    EXPECT_EQ(ReadFile(elsewhere / "victim"), "keep");
    RunLog::Close();
}

// Players send the log to support: no address in it keeps its user name and password.
TEST(RunLog, HoldsNoCredentials) {
    TempDir game;
    ASSERT_TRUE(RunLog::Open(game.path()));
    RunLog::Write("không tải được https://player:s3cret@updates.example/Launcher/svl.evp");
    RunLog::Close();
    const std::string text = ReadFile(game / RunLog::kFileName);
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_EQ(text.find("player"), std::string::npos) << text;
    EXPECT_NE(text.find("https://updates.example/Launcher/svl.evp"), std::string::npos) << text;
}

// No other user may write to the log, even one left world-writable by an older launcher.
TEST(RunLog, OnlyItsOwnerWritesIt) {
    TempDir game;
    const auto log = game / RunLog::kFileName;
    WriteFile(log, "older run\n");
    std::filesystem::permissions(log, std::filesystem::perms(0666));
    ASSERT_TRUE(RunLog::Open(game.path()));
    RunLog::Write("một dòng");
    RunLog::Close();
    EXPECT_EQ(ReadFile(log).rfind("older run\n", 0), 0u);
    const auto perms = std::filesystem::status(log).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_write | std::filesystem::perms::others_write),
              std::filesystem::perms::none);
}
