// The order in which a site is copied to the server players read, so that every player sees a
// consistent site while the copy runs: content named by its hash first, then the manifests, then
// the archives (none of them ever changes under its name: what the server has already is
// skipped), and last the signatures, the site record and the lists, put in place together once
// everything they name is there. Nothing is ever removed from the server: an older manifest a
// player still reads keeps every object it names.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct PushStep {
    std::string what;                // for the progress lines: "objects and deltas", ...
    std::vector<std::string> files;  // paths under the site folder ("Launcher/svl.evp")
    // Files that never change under their name (content named by its hash, the manifest of a
    // version, the archives, which are never overwritten): one the server has whole, of the same
    // size, is never written again (a player may be reading it), and one cut short by an earlier
    // copy is. Otherwise a file is compared by its content, whatever its size and time say.
    bool immutable = false;
    bool together = false;  // put in place together, at the end of the step's copy
};

// The steps for the site folder `site` (which must hold Launcher/); a step with no file is left
// out. Throws PublishError for anything under Launcher/ that is not a plain file or folder.
std::vector<PushStep> PlanPush(const std::filesystem::path& site);
