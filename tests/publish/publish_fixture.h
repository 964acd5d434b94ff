// A scratch folder, the zorv-publish program run on it, and game folders written from a table.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "temp_dir.h"
#include "test_server.h"

// A file of a game folder: its bytes and permission bits.
struct GameFile {
    std::string bytes;
    mode_t mode = 0644;
};
using GameTree = std::map<std::string, GameFile>;  // relative path -> file

class PublishFixture : public ::testing::Test {
protected:
    TempDir work;
    std::string out;  // what the last command printed (stdout and stderr)

    std::filesystem::path Site() const { return work / "site"; }
    static std::string Q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

    // Runs `zorv-publish <args>`; answers its exit status.
    int Publish(const std::string& args) {
        const int status = RunCommand(std::string(ZORV_PUBLISH_BINARY) + " " + args + " >" +
                                      Q(work / "out.txt") + " 2>&1");
        out = ReadFile(work / "out.txt");
        return status;
    }

    // Writes `tree` under `dir` (folders made as needed, then each file's mode set).
    static void WriteTree(const std::filesystem::path& dir, const GameTree& tree) {
        std::filesystem::create_directories(dir);
        for (const auto& [rel, file] : tree) {
            WriteFile(dir / rel, file.bytes);
            ::chmod((dir / rel).c_str(), file.mode);
        }
    }
};
