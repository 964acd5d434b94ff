// The check of a whole site: every list as the launcher reads it and every archive it names.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "site_source.h"

struct SiteProblem {
    std::string where;  // the list and record, or the archive
    std::string what;
};

struct VerifyScope {
    // Archives installed in a scratch folder to check them in depth; nothing: all of them. The
    // others are only looked for.
    std::optional<std::set<std::string>> deepArchives;
};

// Every problem that would keep some player from updating cleanly, in list order.
std::vector<SiteProblem> VerifySite(SiteSource& source, const VerifyScope& scope = {});

// Prints the problems, one line each, and a closing line; answers the exit code.
int ReportProblems(const std::vector<SiteProblem>& problems, const std::string& siteName);
