// The launcher's command line:
//   zorv-launcher [--dir DIR] [--verbose] [--help] [--version]
// DIR is the game folder (default: the current folder); --verbose shows on stderr every message of
// Qt and of the web engine, which are otherwise only written to the log (errors) or dropped, and
// on Windows the run log's lines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct CommandLine {
    std::filesystem::path gameDir;  // made absolute; empty: the current folder
    bool verbose = false;
    bool help = false;
    bool version = false;
    std::string error;  // set when the line cannot be used; the rest is then unreliable
};

// Reads the arguments after the program's name. With `ignoreUnknown`, arguments it does not
// know are skipped (before Qt has taken its own options out); otherwise they are an error.
CommandLine ParseCommandLine(const std::vector<std::string>& args, bool ignoreUnknown);

// The usage text for --help, in UTF-8.
std::string CommandLineHelp(const std::string& program);
