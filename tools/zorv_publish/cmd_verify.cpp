// zorv-publish verify SITE_FOLDER_OR_URL: the site as every player's launcher will read it.
#include <cstdio>

#include "cache_headers_check.h"
#include "commands.h"
#include "site_signing.h"
#include "whole_site_check.h"

int RunVerify(const Invocation& args) {
    if (args.words.size() != 1) {
        std::fputs("zorv-publish verify: give the site folder or the update server's address\n",
                   stderr);
        return kExitUsage;
    }
    auto source = SiteSource::Open(args.words[0]);
    // --public-key: every list and archive must carry a signature by one of the keys.
    const auto keyTexts = args.values.find("--public-key");
    const PublisherKeys keys =
        keyTexts != args.values.end() ? ParseKeyOptions(keyTexts->second) : PublisherKeys{};
    const std::vector<SiteProblem> problems = CheckWholeSite(args.words[0], *source, keys);
    // As served: what the site tells caches on the way. A warning, not a problem: players
    // update cleanly either way, but a cache may serve them old lists or pass every request on.
    if (const auto base = source->ServedFrom())
        for (const std::string& w : CacheHeaderWarnings(*base))
            std::printf("warning: %s\n", w.c_str());
    return ReportProblems(problems, args.words[0]);
}
