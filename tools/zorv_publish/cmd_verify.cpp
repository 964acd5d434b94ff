// zorv-publish verify SITE_FOLDER_OR_URL: the site as every player's launcher will read it.
#include <cstdio>

#include "commands.h"
#include "delivery_verify.h"
#include "site_signing.h"
#include "site_verify.h"

int RunVerify(const Invocation& args) {
    if (args.words.size() != 1) {
        std::fputs("zorv-publish verify: give the site folder or the update server's address\n",
                   stderr);
        return kExitUsage;
    }
    auto source = SiteSource::Open(args.words[0]);
    std::vector<SiteProblem> problems = VerifySite(*source);
    // --public-key: every list and archive must carry a signature by one of the keys.
    const auto keyTexts = args.values.find("--public-key");
    PublisherKeys keys;
    if (keyTexts != args.values.end()) {
        keys = ParseKeyOptions(keyTexts->second);
        for (auto& p : VerifySiteSignatures(*source, keys)) problems.push_back(p);
    }
    // The delivery data: the site record, every manifest and what each names.
    for (auto& p : VerifyDelivery(args.words[0], *source, keys, false)) problems.push_back(p);
    return ReportProblems(problems, args.words[0]);
}
