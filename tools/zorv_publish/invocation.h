// The arguments of one command: the words that are not options, and the options with a value.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct Invocation {
    std::vector<std::string> words;                          // in order, options taken out
    std::map<std::string, std::vector<std::string>> values;  // "--name" -> every value given
    std::set<std::string> flags;                             // options without a value given

    // The single value of `option`, if given (a second one is a usage error found at parsing).
    std::optional<std::string> Value(const std::string& option) const;
    bool Has(const std::string& option) const {
        return values.count(option) != 0 || flags.count(option) != 0;
    }
};

// Splits `args`: every option in `valueOptions` takes the next argument as its value, and those
// in `repeatable` may be given more than once; those in `flags` take no value; "--" ends the
// options. Answers nothing, with `error` set, for an unknown option, a missing value or a
// repeated single option.
std::optional<Invocation> ParseInvocation(const std::vector<std::string>& args,
                                          const std::vector<std::string>& valueOptions,
                                          const std::vector<std::string>& repeatable,
                                          std::string& error,
                                          const std::vector<std::string>& flags = {});
