#include "push_plan.h"

#include <algorithm>

#include "publish_error.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { ByHash, Manifest, Archive, Front };

// Which step a file under Launcher/ belongs to, by its path there ("delivery/objects/ab/...").
Kind KindOf(const std::string& inLauncher) {
    // Signatures can be made again for the same file (a new key): they go with the lists.
    if (inLauncher.ends_with(".sig")) return Kind::Front;
    if (inLauncher.rfind("delivery/objects/", 0) == 0 ||
        inLauncher.rfind("delivery/deltas/", 0) == 0)
        return Kind::ByHash;
    if (inLauncher.rfind("delivery/manifest-", 0) == 0) return Kind::Manifest;
    if (inLauncher.rfind("dat/", 0) == 0) return Kind::Archive;
    return Kind::Front;  // the lists, the site record, the player's files' globs
}

}  // namespace

std::vector<PushStep> PlanPush(const fs::path& site) {
    const fs::path launcher = site / "Launcher";
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(launcher, ec)))
        throw PublishError(site.string() + ": no Launcher/ folder (give the site's folder)");
    std::vector<PushStep> steps = {
        {"objects and deltas", {}, true, false},
        {"manifests", {}, true, false},
        {"archives", {}, true, false},
        {"signatures, site record and lists", {}, false, true},
    };
    fs::recursive_directory_iterator it(launcher, ec), end;
    if (ec) throw PublishError(launcher.string() + ": " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) throw PublishError(launcher.string() + ": " + ec.message());
        const fs::file_status status = it->symlink_status(ec);
        if (fs::is_directory(status)) continue;
        const std::string inLauncher = it->path().lexically_relative(launcher).generic_string();
        if (!fs::is_regular_file(status))
            throw PublishError("Launcher/" + inLauncher +
                               ": not a plain file (links and special files are never copied)");
        // A command's hidden files (an archive being made beside its place) stay at home.
        if (it->path().filename().string().rfind(".", 0) == 0) continue;
        steps[static_cast<int>(KindOf(inLauncher))].files.push_back("Launcher/" + inLauncher);
    }
    for (PushStep& s : steps) std::sort(s.files.begin(), s.files.end());
    std::erase_if(steps, [](const PushStep& s) { return s.files.empty(); });
    return steps;
}
