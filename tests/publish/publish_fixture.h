// A scratch folder, the zorv-publish program run on it, and game folders written from a table.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "files/crc32.h"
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

    // Runs `zorv-publish <args>` (with `env`, "NAME=value ...", in front); answers its exit
    // status.
    int Publish(const std::string& args, const std::string& env = "") {
        const int status = RunCommand(env + " " + std::string(ZORV_PUBLISH_BINARY) + " " + args +
                                      " >" + Q(work / "out.txt") + " 2>&1");
        out = ReadFile(work / "out.txt");
        return status;
    }

    // A new key pair: the secret key into `file`; answers the public key's text.
    std::string Keygen(const std::filesystem::path& file) {
        EXPECT_EQ(Publish("keygen " + Q(file)), 0) << out;
        const std::size_t at = out.find("zorv1:");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    }

    // Everything under `root`, hidden files included: relative path -> kind, mode and bytes
    // (their size and checksum past 120), or a link's target. Equal snapshots: nothing was changed.
    static std::map<std::string, std::string> Contents(const std::filesystem::path& root) {
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            struct stat st {};
            ::lstat(e.path().c_str(), &st);
            std::string value = std::to_string(st.st_mode) + ":";
            if (S_ISREG(st.st_mode)) {
                const std::string bytes = ReadFile(e.path());
                value += bytes.size() <= 120
                             ? bytes
                             : std::to_string(bytes.size()) + " bytes, CRC " +
                                   ChecksumText(CCrc32::Compute(bytes.data(), bytes.size()));
            }
            if (S_ISLNK(st.st_mode)) value += std::filesystem::read_symlink(e.path()).string();
            out[e.path().lexically_relative(root).generic_string()] = value;
        }
        return out;
    }

    // A `7zz` that runs `before` (a shell command), then the real 7-Zip, then `after`: the game
    // tree changed between the tool's own look at it and the archiving, and perhaps changed back.
    // Answers the environment that puts it first on PATH.
    std::string SevenZipAround(const std::string& before, const std::string& after = "") {
        static int made = 0;
        const std::filesystem::path bin = work / ("bin" + std::to_string(++made));
        std::filesystem::create_directories(bin);
        WriteFile(bin / "7zz", "#!/bin/sh\n" + before + "\n(PATH=${PATH#*:} && exec 7zz \"$@\")\n" +
                                   "status=$?\n" + after + "\nexit $status\n");
        ::chmod((bin / "7zz").c_str(), 0755);
        return "PATH=" + Q(bin) + ":\"$PATH\"";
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
