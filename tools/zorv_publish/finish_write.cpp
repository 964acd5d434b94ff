#include "finish_write.h"

#include <cstdio>
#include <optional>
#include <set>

#include "delivery_verify.h"
#include "site_record_writer.h"
#include "site_signing.h"
#include "site_verify.h"

namespace fs = std::filesystem;

const std::vector<std::string>& WritingOptions() {
    static const std::vector<std::string> options = {"--key"};
    return options;
}

int FinishWrite(const SiteLayout& site, const std::vector<fs::path>& changed,
                const Invocation& args) {
    // A site with delivery data gets a new record of itself after every change.
    std::vector<fs::path> written = changed;
    if (const auto record = RenewSiteRecord(site)) written.push_back(*record);
    // --key FILE: what was written is signed, and the check covers the signatures.
    std::optional<PublicKey> signer;
    if (const auto keyFile = args.Value("--key")) {
        const SecretKey key = ReadKeyOption(*keyFile);
        SignSiteFiles(site, written, key);
        signer = key.Public();
    }
    VerifyScope scope;
    scope.deepArchives.emplace();
    for (const auto& path : written)
        if (path.parent_path() == site.Dat()) scope.deepArchives->insert(path.filename().string());
    auto source = SiteSource::Open(site.root.string());
    std::vector<SiteProblem> problems = VerifySite(*source, scope);
    if (signer)
        for (auto& p : VerifySiteSignatures(*source, {*signer})) problems.push_back(p);
    const PublisherKeys keys = signer ? PublisherKeys{*signer} : PublisherKeys{};
    for (auto& p : VerifyDelivery(site.root.string(), *source, keys, true)) problems.push_back(p);
    return ReportProblems(problems, site.root.string());
}
