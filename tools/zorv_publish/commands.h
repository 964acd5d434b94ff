// The commands of zorv-publish, one table: each has its own file (cmd_<name>.cpp).
#pragma once

#include <string>
#include <vector>

#include "invocation.h"

struct Command {
    const char* name;
    const char* usage;  // the arguments after the command's name
    const char* summary;
    std::vector<std::string> valueOptions;  // options that take a value
    std::vector<std::string> repeatable;    // of those, the ones that may be given again
    bool writes;  // changes a site: also takes WritingOptions() and ends in FinishWrite
    int (*run)(const Invocation& args);
};

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;  // a failure, or a site that would not update cleanly
inline constexpr int kExitUsage = 2;

const std::vector<Command>& CommandTable();

int RunInit(const Invocation& args);
int RunVersion(const Invocation& args);
int RunServer(const Invocation& args);
int RunCheck(const Invocation& args);
int RunVerify(const Invocation& args);
int RunKeygen(const Invocation& args);
int RunSign(const Invocation& args);
int RunPush(const Invocation& args);
