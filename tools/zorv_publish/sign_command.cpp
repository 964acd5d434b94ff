// zorv-publish sign SITE --key FILE: signs every list and every archive of an existing site, then
// checks the site and its signatures as a launcher with that key would.
#include <cstdio>

#include "commands.h"
#include "site_signing.h"

int RunSign(const Invocation& args) {
    const auto keyFile = args.Value("--key");
    if (args.words.size() != 1 || !keyFile) {
        std::fputs("zorv-publish sign: give the site folder and --key FILE\n", stderr);
        return kExitUsage;
    }
    const SiteLayout site{args.words[0]};
    const SecretKey key = ReadKeyOption(*keyFile);
    const auto files = SignableSiteFiles(site);
    SignSiteFiles(site, files, key);
    std::printf("%s: %zu file%s signed with key %s\n", site.root.string().c_str(), files.size(),
                files.size() == 1 ? "" : "s", KeyId(key.Public()).c_str());
    auto source = SiteSource::Open(site.root.string());
    VerifyScope scope;
    scope.deepArchives.emplace();  // the archives are looked for, not installed again
    std::vector<SiteProblem> problems = VerifySite(*source, scope);
    for (auto& p : VerifySiteSignatures(*source, {key.Public()})) problems.push_back(p);
    return ReportProblems(problems, site.root.string());
}
