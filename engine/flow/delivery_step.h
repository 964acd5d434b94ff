// The update by the delivery data: when the site's record names a manifest for the newest
// version, the game folder is brought to it file by file (deltas, missing pieces, whole
// objects), instead of by the version archives.
#pragma once

#include "delivery/delivery_plan.h"
#include "delivery/site_fetch.h"
#include "flow/update_flow.h"

enum class DeliveryOutcome {
    NotOffered,  // the site offers no manifest for this: the version archives go on as before
    Installed,   // every file of the newest version holds; game.ver may move to it
    // Every server is behind what the folder has taken, and the folder has installed every
    // version it knows of: nothing of theirs is installed, neither by the delivery data nor by
    // what their lists name; the status line says so. (A folder that has not, fails: it may be
    // half-way to a version those servers do not have yet.)
    Lagging,
    Cancelled,
    Failed,  // the status line says why; nothing of game.ver moved
};

// Checks the site record (always, when the site has one: an older site is never taken, even when
// the folder is up to date), then installs the newest version of the version list from its
// manifest when `installed` is lower. The check may take a newer server's lists in place of the
// run's: the version count is read after it.
DeliveryOutcome RunDelivery(const UpdateContext& ctx, int installed);

// Fetches and puts into place what `plan` names, with the progress line; writes the installed
// manifest `text` once every file holds.
DeliveryOutcome ApplyPlan(const UpdateContext& ctx, const SiteAccess& site,
                          const Manifest& manifest, const std::string& text,
                          const DeliveryPlan& plan);
