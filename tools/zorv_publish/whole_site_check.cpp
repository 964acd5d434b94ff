/*
 * Collects the problems from up to three checks of one source into a single list: lists and
 * archives first, then signatures, then delivery data. Problems found by one check do not keep the
 * next from running.
 */
#include "whole_site_check.h"

#include "delivery_verify.h"
#include "site_signing.h"

std::vector<SiteProblem> CheckWholeSite(const std::string& site, SiteSource& source,
                                        const PublisherKeys& keys) {
    std::vector<SiteProblem> problems = VerifySite(source);
    if (!keys.empty())
        for (auto& p : VerifySiteSignatures(source, keys)) problems.push_back(p);
    for (auto& p : VerifyDelivery(site, source, keys, false)) problems.push_back(p);
    return problems;
}
