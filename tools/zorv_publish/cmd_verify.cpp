// zorv-publish verify SITE_FOLDER_OR_URL: the site as every player's launcher will read it.
#include <cstdio>

#include "commands.h"
#include "site_verify.h"

int RunVerify(const Invocation& args) {
    if (args.words.size() != 1) {
        std::fputs("zorv-publish verify: give the site folder or the update server's address\n",
                   stderr);
        return kExitUsage;
    }
    auto source = SiteSource::Open(args.words[0]);
    return ReportProblems(VerifySite(*source), args.words[0]);
}
