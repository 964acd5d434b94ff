// zorv-publish init SITE: an empty site the launcher reads without a problem.
#include <cstdio>
#include <system_error>

#include "commands.h"
#include "delivery_writer.h"
#include "finish_write.h"

namespace fs = std::filesystem;

int RunInit(const Invocation& args) {
    if (args.words.size() != 1) {
        std::fputs("zorv-publish init: give the site folder\n", stderr);
        return kExitUsage;
    }
    const SiteLayout site{args.words[0]};
    SiteWrite write(site, args);
    for (const fs::path& list : {site.ServerList(), site.FileCheckList(), site.VersionList()}) {
        std::error_code ec;
        // symlink_status looks at the link itself, so a list that is a dangling link also counts
        // as present and is kept.
        if (fs::exists(fs::symlink_status(list, ec))) {
            std::printf("%s: kept as it is\n", list.string().c_str());
            continue;
        }
        // Only absent lists are written, so init on an existing site fills the gaps and leaves the
        // other lists alone.
        write.Replace(list, "");
    }
    if (const auto globs = args.values.find("--player-file"); globs != args.values.end())
        SitePlayerGlobs(site, globs->second);
    // Finish decides the exit code, and the line that calls the site ready is printed only for
    // kExitOk.
    const int status = write.Finish();
    if (status == kExitOk) std::printf("site ready in %s\n", site.root.string().c_str());
    return status;
}
