// Verify and repair of a game folder against the manifest of its installed version: verify
// changes nothing and names each file that does not hold; repair then fetches only what is bad
// (a damaged piece of a large file by range, a missing file whole) and puts it into place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "delivery/delivery_plan.h"
#include "flow/update_flow.h"

enum class RepairMode { Verify, Repair };

struct RepairReport {
    struct Bad {
        FileState state;
        std::string path;
    };
    std::vector<Bad> files;           // what did not hold when the folder was read
    std::uint64_t downloadBytes = 0;  // what repair fetches for them
};

// A download's size as the repair names it: "512.0 KB", "3.4 MB".
std::string RepairSizeText(std::uint64_t bytes);

// Runs on the calling thread with the lists of the shared state; the status line and progress
// as an update shows them. A repair asks `ctx.confirmRepair`, when set, before it fetches. UpToDate
// when every file holds (verify) or holds now (repair); Failed for a folder that does not hold
// after a verify, or a repair that failed (the line says why).
FlowResult RunRepair(const UpdateContext& ctx, RepairMode mode, RepairReport* report = nullptr);
