// zorv-publish: makes and checks what the launcher reads from a site.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "base/utf8_thread_locale.h"
#include "commands.h"
#include "finish_write.h"

namespace {

// The arguments of a command, the options of every writing command included.
std::string UsageOf(const Command& c) {
    return c.writes ? std::string(c.usage) + " " + WritingUsage() : std::string(c.usage);
}

void PrintUsage(std::FILE* out) {
    std::fputs("usage: zorv-publish COMMAND ARGUMENTS\n", out);
    for (const Command& c : CommandTable())
        std::fprintf(out, "  zorv-publish %s %s\n      %s\n", c.name, UsageOf(c).c_str(),
                     c.summary);
    std::fputs(
        "  A writing command given --key signs what it writes, once the site's own signatures "
        "hold under that key; --sign-unsigned-lists also signs the lists it finds without a "
        "signature.\n",
        out);
    std::fputs(
        "  Exit status: 0 done and the site updates every player cleanly, 1 a failure or "
        "a problem on the site, 2 usage error.\n",
        out);
}

}  // namespace

int main(int argc, char** argv) {
    // argc is tested first, so argv[1] is read only when it exists. A bare call is a usage error,
    // with the text on stderr; help that was asked for goes to stdout and succeeds.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? kExitUsage : kExitOk;
    }
    for (const Command& c : CommandTable()) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        // A copy, because the shared writing options are appended to it and the command's own
        // table entry must stay as it is.
        std::vector<std::string> valueOptions = c.valueOptions;
        std::vector<std::string> flags;
        if (c.writes) {
            valueOptions.insert(valueOptions.end(), WritingOptions().begin(),
                                WritingOptions().end());
            // For a command that does not write, the flags stay empty, so an argument such as
            // "--abc" must be one of its value options or it is refused as unknown.
            flags = WritingFlags();
        }
        std::string error;
        // Skips the program and command names. argc is at least 2 here, so the range is valid, and
        // empty for a command without arguments.
        const auto args = ParseInvocation(std::vector<std::string>(argv + 2, argv + argc),
                                          valueOptions, c.repeatable, error, flags);
        if (!args) {
            std::fprintf(stderr, "zorv-publish %s: %s\nusage: zorv-publish %s %s\n", c.name,
                         error.c_str(), c.name, UsageOf(c).c_str());
            return kExitUsage;
        }
        try {
            Utf8ThreadLocale utf8;  // archive entry names are UTF-8
            const int status = c.run(*args);
            // The command has already said what was wrong, as RunKeygen does; the usage line is
            // added here for all of them.
            if (status == kExitUsage)
                std::fprintf(stderr, "usage: zorv-publish %s %s\n", c.name, UsageOf(c).c_str());
            return status;
        } catch (const std::exception& e) {
            // PublishError arrives here too, so a command can give up at any depth by throwing,
            // and the message gets the command's name in front.
            std::fprintf(stderr, "zorv-publish %s: %s\n", c.name, e.what());
            return kExitProblems;
        }
    }
    std::fprintf(stderr, "zorv-publish: unknown command %s\n", argv[1]);
    PrintUsage(stderr);
    return kExitUsage;
}
