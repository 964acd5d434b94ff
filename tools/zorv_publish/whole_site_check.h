// Every check of a site that verify makes: the lists and archives, with keys their signatures,
// and the delivery data (the record, every manifest and what each names).
#pragma once

#include <string>
#include <vector>

#include "signature/public_key.h"
#include "site_source.h"
#include "site_verify.h"

// `site` is the folder or the address `source` was opened on.
std::vector<SiteProblem> CheckWholeSite(const std::string& site, SiteSource& source,
                                        const PublisherKeys& keys);
