// zorv-publish init SITE: an empty site the launcher reads without a problem.
#include <cstdio>
#include <system_error>

#include "atomic_write.h"
#include "commands.h"
#include "finish_write.h"
#include "publish_error.h"

namespace fs = std::filesystem;

int RunInit(const Invocation& args) {
    if (args.words.size() != 1) {
        std::fputs("zorv-publish init: give the site folder\n", stderr);
        return kExitUsage;
    }
    const SiteLayout site{args.words[0]};
    std::error_code ec;
    fs::create_directories(site.Dat(), ec);
    if (ec) throw PublishError(site.Dat().string() + ": " + ec.message());
    std::vector<fs::path> written;
    for (const fs::path& list : {site.ServerList(), site.FileCheckList(), site.VersionList()}) {
        if (fs::exists(list)) {
            std::printf("%s: kept as it is\n", list.string().c_str());
            continue;
        }
        WriteFileReplacing(list, "");
        written.push_back(list);
    }
    std::printf("site ready in %s\n", site.root.string().c_str());
    return FinishWrite(site, written, args);
}
