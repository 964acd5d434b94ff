#include "finish_write.h"

#include <cstdio>
#include <set>

#include "site_verify.h"

namespace fs = std::filesystem;

const std::vector<std::string>& WritingOptions() {
    static const std::vector<std::string> options = {};
    return options;
}

int FinishWrite(const SiteLayout& site, const std::vector<fs::path>& written,
                const Invocation& /*args*/) {
    VerifyScope scope;
    scope.deepArchives.emplace();
    for (const auto& path : written)
        if (path.parent_path() == site.Dat()) scope.deepArchives->insert(path.filename().string());
    auto source = SiteSource::Open(site.root.string());
    return ReportProblems(VerifySite(*source, scope), site.root.string());
}
