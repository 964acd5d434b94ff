// Runs another program directly, never through a shell: an argument vector, a working folder,
// and the output kept for the error message.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The full path of the program `name` on PATH, or empty when there is none.
std::filesystem::path FindProgram(const std::string& name);

struct ProgramResult {
    int exitCode = -1;   // -1 when it ended on a signal
    std::string output;  // stdout and stderr together, the last 64 KiB
};

// Starts `program` with `args` (argv[0] is the program's file name) in `workDir` and waits for
// it. Throws PublishError when it cannot be started.
ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workDir);
