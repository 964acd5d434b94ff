// zorv-publish version SITE --from OLD --to NEW: the next version of the game as one archive of
// what NEW adds or changes against OLD, appended to the version list.
#include <chrono>
#include <cstdio>

#include "archive_maker.h"
#include "atomic_write.h"
#include "commands.h"
#include "delivery/zstd_frames.h"
#include "delivery_writer.h"
#include "finish_write.h"
#include "publish_error.h"
#include "site_lists.h"
#include "tree_compare.h"

namespace fs = std::filesystem;

namespace {

// Prints the full count in the heading but at most the first twenty names: for 25 names, twenty
// lines and then "... and 5 more". An empty list prints nothing, not even its heading, so callers
// need no test of their own.
void ListSome(const char* heading, const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::printf("%s (%zu):\n", heading, names.size());
    constexpr std::size_t kShown = 20;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i)
        std::printf("  %s\n", names[i].c_str());
    if (names.size() > kShown) std::printf("  ... and %zu more\n", names.size() - kShown);
}

}  // namespace

int RunVersion(const Invocation& args) {
    const auto from = args.Value("--from");
    const auto to = args.Value("--to");
    if (args.words.size() != 1 || !from || !to) {
        std::fputs("zorv-publish version: give the site, --from OLD and --to NEW\n", stderr);
        return kExitUsage;
    }
    const SiteLayout site{args.words[0]};
    for (const fs::path& dir : {fs::path(*from), fs::path(*to)})
        if (!fs::is_directory(dir)) throw PublishError(dir.string() + ": no such folder");
    if (!fs::is_directory(site.Dat()))
        throw PublishError(site.root.string() + ": no site here (zorv-publish init makes one)");
    SiteWrite write(site, args);  // with --key, the site's signatures are checked first

    SiteLists lists = ReadSiteLists(site);
    // Tested before the new name is appended, so a list already at kMaxVersions is refused and one
    // with a single place left can still be filled.
    if (lists.versions.size() >= static_cast<std::size_t>(kMaxVersions))
        throw PublishError("vsl.evp already holds a hundred versions, all the launcher reads");
    // The default name counts from the length of the list: with three versions listed the next
    // archive is patch4.7z. If a file of that name is already there, the test below stops the run;
    // no other number is tried.
    const std::string name =
        args.Value("--archive")
            .value_or("patch" + std::to_string(lists.versions.size() + 1) + ".7z");
    const std::string nameProblem = ArchiveNameProblem(name);
    if (!nameProblem.empty()) throw PublishError("archive name \"" + name + "\": " + nameProblem);
    if (fs::exists(site.Archive(name)))
        throw PublishError(site.Archive(name).string() +
                           ": already exists; a published archive is never replaced (players "
                           "may be fetching it), give another name with --archive");

    // Only `entries` decides whether there is a new version. `gone` and `modeOnly` are printed as
    // warnings and do not save the run from the error below when `entries` is empty.
    const TreeChange change = CompareTrees(*from, *to);
    ListSome("warning: in the old version only; a patch cannot delete these", change.gone);
    ListSome("warning: only the permissions changed; installed files keep theirs", change.modeOnly);
    if (change.entries.empty())
        throw PublishError(*to + " adds or changes nothing against " + *from);
    // From here on lists.versions.size() is the number of the new version. The line printed below
    // and WriteDeliveryData both rely on that, so the append has to stay ahead of them.
    lists.versions.push_back(name);
    const std::string listText = FormatVersionList(lists.versions);  // refuses before any work

    // Dividing by a double keeps the fraction: 1572864 bytes print as 1.5 MiB.
    std::printf("version %zu: %zu entries, %.1f MiB, into %s\n", lists.versions.size(),
                change.entries.size(), change.bytes / 1048576.0, name.c_str());
    std::fflush(stdout);
    write.Replace(site.VersionList(), listText);
    auto started = std::chrono::steady_clock::now();
    write.MakeArchive(name, *to, change.entries);
    const std::chrono::duration<double> archiveTime = std::chrono::steady_clock::now() - started;
    // The delivery data of the whole new tree, beside the archive.
    const auto added = args.values.find("--player-file");
    const std::vector<std::string> globs = SitePlayerGlobs(
        site, added == args.values.end() ? std::vector<std::string>{} : added->second);
    started = std::chrono::steady_clock::now();
    // Takes both whole trees, not just change.entries, since a manifest describes all of NEW while
    // deltas start from files of OLD.
    const DeliveryWritten delivery =
        WriteDeliveryData(site, static_cast<int>(lists.versions.size()), *from, *to, globs);
    const std::chrono::duration<double> deliveryTime = std::chrono::steady_clock::now() - started;
    std::printf(
        "archive in %.2f s; delivery data in %.2f s: %zu new objects (%.1f MiB), %zu "
        "deltas (%.1f MiB)\n",
        archiveTime.count(), deliveryTime.count(), delivery.objects,
        delivery.objectBytes / 1048576.0, delivery.deltas, delivery.deltaBytes / 1048576.0);
    // WriteDeliveryData has created these files itself, outside `write`, so they are handed over
    // here. The manifest comes back as text instead and is placed through Replace like the version
    // list.
    write.Adopt(delivery.created);
    write.Replace(delivery.manifest, delivery.manifestText);
    // The same manifest as players fetch it: one zstd frame (a manifest of many files is tens of
    // megabytes as text).
    write.Replace(
        fs::path(delivery.manifest.string() + ".zst"),
        CompressFrame(delivery.manifestText.data(), delivery.manifestText.size(), kManifestLevel));
    // Everything that belongs to this version must have been given to `write` by now; the result
    // of Finish is the exit code of the command.
    return write.Finish();
}
