// The delivery data of the update server as the player takes it: the site record (signed,
// never older than the highest serial the folder has seen, naming the lists the run uses) and
// the manifests it pins.
#pragma once

#include <optional>
#include <string>

#include "delivery/manifest.h"
#include "delivery/site_fetch.h"
#include "delivery/site_record.h"
#include "flow/update_flow.h"

// Refused delivery data: the status line's text.
class DeliveryRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the run reaches the update server and its mirrors.
SiteAccess DeliveryAccess(const UpdateContext& ctx);

// The site's record, checked: nothing when the site has none. Throws DeliveryRefused for a
// record that is signed wrongly or malformed, older than the serial kept in the game folder (a
// rollback), or that names other lists than those of this run; NetworkError when no server
// answers. A record older than the build's limit is reported on the status line and used. The
// record's serial is kept as the highest seen.
std::optional<SiteRecord> CheckSiteRecord(const UpdateContext& ctx, const SiteAccess& site);

struct LoadedManifest {
    Manifest manifest;
    std::string text;
};

// The manifest of `version`. With `pinned`, its hash must be that one. Nothing when the site has
// none; DeliveryRefused for one whose signature or hash does not hold or that does not read.
std::optional<LoadedManifest> LoadManifest(const SiteAccess& site, int version,
                                           const ContentHash* pinned);
