// client.exe started on Windows: the command line the launcher builds reaches the client whole
// and unchanged (double spaces kept), in the game folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "flow/client_launch.h"
#include "temp_dir.h"

TEST(ClientStart, CommandLineWholeInTheGameFolder) {
    TempDir game;
    std::filesystem::copy_file(ZORV_CLIENT_STANDIN, game / "client.exe");
    ASSERT_EQ(LaunchClient(game.path(), "-server 10.0.0.7  fast", "-1234567", ""),
              LaunchOutcome::Started);

    std::string started;
    for (int i = 0; i < 1500 && started.empty(); ++i) {  // the client runs on its own
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::filesystem::exists(game / "started.txt")) started = ReadFile(game / "started.txt");
    }
    std::istringstream lines(started);
    std::string commandLine, folder;
    std::getline(lines, commandLine);
    std::getline(lines, folder);
    EXPECT_EQ(commandLine, "client.exe -server 10.0.0.7  fast -1234567");
    EXPECT_EQ(std::filesystem::canonical(folder), std::filesystem::canonical(game.path()));

    // No client.exe in the folder: nothing is started.
    TempDir empty;
    EXPECT_EQ(LaunchClient(empty.path(), "-server 1", "0", ""), LaunchOutcome::Failed);
}
