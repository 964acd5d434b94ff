// zorv-publish push SITE DEST: copies a checked site to the server players read, in the order
// that keeps every player consistent while it runs (push_plan.h), with rsync or rclone.
#include <cstdio>

#include "commands.h"
#include "push_plan.h"
#include "push_transport.h"
#include "site_signing.h"
#include "whole_site_check.h"

int RunPush(const Invocation& args) {
    if (args.words.size() != 2) {
        std::fputs("zorv-publish push: give the site folder and the destination\n", stderr);
        return kExitUsage;
    }
    const std::string& site = args.words[0];
    const std::string& destination = args.words[1];
    if (site.rfind("http://", 0) == 0 || site.rfind("https://", 0) == 0) {
        std::fputs("zorv-publish push: the site is a folder (what zorv-publish wrote)\n", stderr);
        return kExitUsage;
    }
    const auto transport = PushTransport::For(destination, args.Value("--bwlimit").value_or(""));
    const std::vector<PushStep> steps = PlanPush(site);

    // Nothing goes out that would not update every player cleanly.
    const auto keyTexts = args.values.find("--public-key");
    const PublisherKeys keys =
        keyTexts != args.values.end() ? ParseKeyOptions(keyTexts->second) : PublisherKeys{};
    auto source = SiteSource::Open(site);
    const std::vector<SiteProblem> problems = CheckWholeSite(site, *source, keys);
    if (!problems.empty()) {
        for (const auto& p : problems) std::printf("%s: %s\n", p.where.c_str(), p.what.c_str());
        std::printf("%s: %zu problem%s; nothing was pushed\n", site.c_str(), problems.size(),
                    problems.size() == 1 ? "" : "s");
        return kExitProblems;
    }

    for (const PushStep& step : steps) {
        std::printf("%s: %zu file%s by %s%s\n", step.what.c_str(), step.files.size(),
                    step.files.size() == 1 ? "" : "s", transport->Name(),
                    step.immutable ? " (those already there skipped)" : "");
        std::fflush(stdout);
        transport->Copy(site, step.files, step.immutable, step.together);
    }
    std::printf("%s: pushed to %s\n", site.c_str(), destination.c_str());
    return kExitOk;
}
