// The launcher's command line:
//   zorv-launcher [--dir DIR] [--verbose] [--help] [--version]
// DIR is the game folder (default: the current folder); --verbose shows every message of Qt and
// of the web engine on stderr, which are otherwise only written to the log (errors) or dropped.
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
