// The check of a site's delivery data as a player's launcher reads it: the site record against
// the lists and the newest manifest, and every object and delta each manifest names, decoded
// to the hashes the manifest gives; with keys, the signatures of the record and the manifests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "signature/public_key.h"
#include "site_source.h"
#include "site_verify.h"

// `site` is the folder or the address the source was opened on. Only the newest manifest when
// `newestOnly`, else every version's that the site has. Nothing for a site without delivery data.
// `staged` holds files under Launcher/ ("site.rec", "delivery/manifest-3" and their ".sig") that
// a command is about to write: they are read in place of the site's.
std::vector<SiteProblem> VerifyDelivery(const std::string& site, SiteSource& source,
                                        const PublisherKeys& keys, bool newestOnly,
                                        const std::map<std::string, std::string>& staged = {});
