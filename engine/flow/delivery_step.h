// The update by the delivery data: when the site's record names a manifest for the newest
// version, the game folder is brought to it file by file (deltas, missing pieces, whole
// objects), instead of by the version archives.
#pragma once

#include "delivery/delivery_plan.h"
#include "delivery/site_fetch.h"
#include "flow/update_flow.h"

enum class DeliveryOutcome {
    NotOffered,  // the site offers no manifest for this: the version archives go on as before
    Installed,   // every file of version `count` holds; game.ver may move to it
    Cancelled,
    Failed,  // the status line says why; nothing of game.ver moved
};

// Checks the site record (always, when the site has one: a rollback is refused even when the
// folder is up to date), then installs version `count` from its manifest when `installed` is
// lower.
DeliveryOutcome RunDelivery(const UpdateContext& ctx, int installed, int count);

// Fetches and puts into place what `plan` names, with the progress line; writes the installed
// manifest `text` once every file holds.
DeliveryOutcome ApplyPlan(const UpdateContext& ctx, const SiteAccess& site,
                          const Manifest& manifest, const std::string& text,
                          const DeliveryPlan& plan);
