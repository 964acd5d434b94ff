// The delivery data of the update server as the player takes it: the site record (signed, never
// older than the highest serial the folder has seen, naming the lists the run uses) and the
// manifests it pins.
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

// The number of versions the run's version list holds (a lone last quote counts for none).
int ListedVersionCount();

// How the run reaches the update server and its mirrors.
SiteAccess DeliveryAccess(const UpdateContext& ctx);

// The site's record as the run takes it.
struct CheckedRecord {
    std::optional<SiteRecord> record;  // the record that holds; nothing when the site has none
    // Every record the servers answered is older than the serial the folder keeps: the servers
    // (a mirror not yet synced, a cache's old copy) are still being brought up to date. Nothing
    // is installed from them, and nothing of what their lists name.
    bool lagging = false;
};

// The site's record, checked, from the first server (the update server, then its mirrors) whose
// record is at least as new as the serial kept in the game folder and names the lists of this
// run. When a newer record names other lists (the run took them from a server that lags behind),
// that server's lists are taken in their place, as long as they are the ones it names and the
// chosen server keeps its name in them. Throws DeliveryRefused for a record that is signed wrongly
// or malformed (its time included), or, when no server is only behind, that names other lists;
// NetworkError when no server answers. A record older than the build's limit is reported on the
// status line and used. Only with publisher keys is the serial held and kept as the highest seen:
// an unsigned record proves nothing, so it neither moves the kept serial nor is held to it.
CheckedRecord CheckSiteRecord(const UpdateContext& ctx, const SiteAccess& site);

struct LoadedManifest {
    Manifest manifest;
    std::string text;
};

// The manifest of `version`. With `pinned`, its hash must be that one. Nothing when the site has
// none; DeliveryRefused for one whose signature or hash does not hold or that does not read.
std::optional<LoadedManifest> LoadManifest(const SiteAccess& site, int version,
                                           const ContentHash* pinned);
