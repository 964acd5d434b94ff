/*
 * Sorts a command's arguments into words, valued options and flags in one left-to-right pass,
 * guided by the name lists the caller passes in. The first misuse stops the pass with an error
 * text and no result, so a caller holds either a complete Invocation or nothing.
 */
#include "invocation.h"

#include <algorithm>

std::optional<std::string> Invocation::Value(const std::string& option) const {
    const auto it = values.find(option);
    if (it == values.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
}

std::optional<Invocation> ParseInvocation(const std::vector<std::string>& args,
                                          const std::vector<std::string>& valueOptions,
                                          const std::vector<std::string>& repeatable,
                                          std::string& error,
                                          const std::vector<std::string>& flags) {
    auto listed = [](const std::vector<std::string>& list, const std::string& word) {
        return std::find(list.begin(), list.end(), word) != list.end();
    };
    Invocation out;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters and so counts as a word, as does everything
        // after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            out.words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (listed(flags, arg)) {
            out.flags.insert(arg);
            continue;
        }
        if (!listed(valueOptions, arg)) {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        auto& values = out.values[arg];
        // operator[] has just made an empty entry for a new option, so a filled one means an
        // earlier use.
        if (!values.empty() && !listed(repeatable, arg)) {
            error = arg + " given twice";
            return std::nullopt;
        }
        // The next argument is taken whatever it looks like, even with a leading dash, and the
        // loop then skips it.
        values.push_back(args[++i]);
    }
    return out;
}
