/*
 * Turns the argument list into an UpdateOptions in one pass from left to right, starting from the
 * defaults passed in. Options that take a value fetch it through one shared lambda, which also
 * moves the loop index on. The first usage error stores its text in error and ends the parse with
 * nothing, so a caller never gets half-filled options.
 */
#include "command_line.h"

#include "download/base_url.h"
#include "download/rate_limit.h"

std::optional<UpdateOptions> ParseUpdateOptions(const std::vector<std::string>& args,
                                                const std::string& defaultBaseUrl,
                                                std::string& error,
                                                const std::vector<std::string>& defaultMirrors) {
    UpdateOptions options;
    options.baseUrl = NormaliseBaseUrl(defaultBaseUrl);
    options.mirrors = defaultMirrors;
    bool mirrorGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the value and steps i onto it, so the loop does not read it
        // again as an option. When the next argument is absent or empty, error is set and the
        // caller must return at once.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = arg + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            // Only noted here. Parsing goes on, so an unknown argument after --help is still a
            // usage error.
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--no-launch") {
            options.launch = false;
        } else if (arg == "--base-url") {
            if (!value(options.baseUrl)) return std::nullopt;
            options.baseUrl = NormaliseBaseUrl(options.baseUrl);
        } else if (arg == "--mirror") {
            std::string mirror;
            if (!value(mirror)) return std::nullopt;
            // The first --mirror drops the default mirrors and later ones append, so "--mirror A
            // --mirror B" leaves A and B in that order.
            if (!mirrorGiven) options.mirrors.clear();
            mirrorGiven = true;
            options.mirrors.push_back(NormaliseBaseUrl(mirror));
        } else if (arg == "--verify") {
            options.verify = true;
        } else if (arg == "--repair") {
            options.repair = true;
        } else if (arg == "--no-retry") {
            options.retry = false;
        } else if (arg == "--public-key") {
            std::string key;
            if (!value(key)) return std::nullopt;
            options.publicKeys.push_back(key);
        } else if (arg == "--limit-rate") {
            std::string text;
            if (!value(text)) return std::nullopt;
            const std::optional<std::uint64_t> rate = ParseRate(text);
            if (!rate) {
                error = "--limit-rate takes bytes a second, e.g. 500K or 4M";
                return std::nullopt;
            }
            options.limitRate = *rate;
        } else if (arg == "--dir") {
            if (!value(options.dir)) return std::nullopt;
        } else if (arg == "--server") {
            std::string text;
            if (!value(text)) return std::nullopt;
            // The length and digit tests keep std::stoi from throwing on a non-number or an
            // overflow; value() has already refused an empty text. "07" gives 7, while "abc" and
            // "100" become 0 and fail the range test.
            const bool digits =
                text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos;
            options.server = digits ? std::stoi(text) : 0;
            if (options.server < 1 || options.server > 10) {
                error = "--server takes a number from 1 to 10";
                return std::nullopt;
            }
        } else {
            error = "unknown argument: " + arg;
            return std::nullopt;
        }
    }
    // Tested after the loop, so the pair is refused whichever of the two came first.
    if (options.verify && options.repair) {
        error = "--verify and --repair are one or the other";
        return std::nullopt;
    }
    return options;
}
