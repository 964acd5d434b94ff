// zorv-publish check SITE --game DIR PATH...: file-check records for game files, each with a
// repair archive holding the file as it is in DIR. A record of the same path is renewed where it
// stands.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "archive_names.h"
#include "commands.h"
#include "files/crc32.h"
#include "files/entry_names.h"
#include "finish_write.h"
#include "publish_error.h"
#include "site_lists.h"

namespace fs = std::filesystem;

namespace {

// The path in its normal form ('/' separators); refuses what cannot name a file inside the
// game folder.
std::string GamePath(const std::string& given) {
    std::string path, why;
    if (!NormaliseEntryName(given, path, why)) throw PublishError("\"" + given + "\": " + why);
    return path;
}

// Why `path` under `game` is no plain file reached through real folders of the game tree.
std::string WhyNotAGameFile(const fs::path& game, const std::string& path) {
    fs::path at = game;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        at /= path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const bool last = slash == std::string::npos;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) return at.string() + ": cannot be read";
        if (S_ISLNK(st.st_mode))
            return at.string() +
                   ": a link, and a file check follows no link (every folder on the way to the "
                   "file must be a real folder of the game tree, the file a plain file)";
        if (last) return at.string() + ": not a plain file";
        if (!S_ISDIR(st.st_mode)) return at.string() + ": not a folder";
        start = slash + 1;
    }
}

}  // namespace

int RunCheck(const Invocation& args) {
    const auto game = args.Value("--game");
    if (args.words.size() < 2 || !game) {
        std::fputs("zorv-publish check: give the site, --game DIR and one or more paths\n", stderr);
        return kExitUsage;
    }
    const SiteLayout site{args.words[0]};
    if (!fs::is_directory(site.Dat()))
        throw PublishError(site.root.string() + ": no site here (zorv-publish init makes one)");
    SiteWrite write(site, args);  // with --key, the site's signatures are checked first
    SiteLists lists = ReadSiteLists(site);

    struct Pending {
        std::string path, archive;
    };
    std::vector<Pending> toMake;
    const CCrc32 crc;
    for (std::size_t i = 1; i < args.words.size(); ++i) {
        const std::string path = GamePath(args.words[i]);
        // Read through real folders of the game tree only, never through a link.
        std::uint32_t value = 0;
        const ChecksumState state = crc.FileChecksumInFolder(*game, path, value);
        if (state == ChecksumState::Refused) throw PublishError(WhyNotAGameFile(*game, path));
        if (state != ChecksumState::Done)
            throw PublishError((fs::path(*game) / path).string() + ": cannot be read");
        const std::string checksum = ChecksumTextUpper(value);

        auto record = std::find_if(lists.fileChecks.begin(), lists.fileChecks.end(),
                                   [&](const FileCheckRecord& r) {
                                       std::string p, why;
                                       return NormaliseEntryName(r.path, p, why) && p == path;
                                   });
        if (record == lists.fileChecks.end()) {
            if (lists.fileChecks.size() >= static_cast<std::size_t>(kMaxFileChecks))
                throw PublishError(
                    "ipl.evp would hold more than ten file checks, all the "
                    "launcher reads");
            lists.fileChecks.push_back({path, "", ""});
            record = lists.fileChecks.end() - 1;
        } else if (record->checksum == checksum &&
                   fs::is_regular_file(site.Archive(record->archive))) {
            std::printf("%s: unchanged, kept with %s\n", path.c_str(), record->archive.c_str());
            continue;
        }
        std::string archive = FreeArchiveName(site, "fix_" + path);
        for (const auto& p : toMake)  // two paths that make the same name in one run
            if (p.archive == archive)
                archive = FreeArchiveName(site, "fix_" + path + "_" + std::to_string(i));
        *record = {path, checksum, archive};
        toMake.push_back({path, archive});
    }
    const std::string listText = FormatFileCheckList(lists.fileChecks);  // refuses before work

    write.Replace(site.FileCheckList(), listText);
    for (const auto& p : toMake) {
        write.MakeArchive(p.archive, *game, {p.path});
        std::printf("%s: repaired by %s\n", p.path.c_str(), p.archive.c_str());
    }
    return write.Finish();
}
