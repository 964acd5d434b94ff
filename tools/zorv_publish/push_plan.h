// The order in which a site is copied to the server players read, so that every player sees a
// consistent site while the copy runs: content named by its hash first (what the server has
// already is skipped), then the manifests and their signatures, then the archives, and the site
// record and the lists last, once everything they name is there. Nothing is ever removed from
// the server: an older manifest a player still reads keeps every object it names.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct PushStep {
    std::string what;                // for the progress lines: "objects and deltas", ...
    std::vector<std::string> files;  // paths under the site folder ("Launcher/svl.evp")
    bool skipExisting = false;       // a file the server has is never written again
    bool together = false;           // put in place together, at the end of the step's copy
};

// The steps for the site folder `site` (which must hold Launcher/); a step with no file is left
// out. Throws PublishError for anything under Launcher/ that is not a plain file or folder.
std::vector<PushStep> PlanPush(const std::filesystem::path& site);
