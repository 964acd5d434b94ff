// zorv-publish server SITE --name NAME --item-table FILE --arg ARGUMENT: a server record and the
// archive of its item table. A record of the same name is replaced where it stands.
#include <algorithm>
#include <cstdio>

#include "archive_names.h"
#include "commands.h"
#include "files/crc32.h"
#include "finish_write.h"
#include "publish_error.h"
#include "scratch_folder.h"
#include "site_lists.h"

namespace fs = std::filesystem;

int RunServer(const Invocation& args) {
    const auto name = args.Value("--name");
    const auto table = args.Value("--item-table");
    const auto argument = args.Value("--arg");
    if (args.words.size() != 1 || !name || !table || !argument) {
        std::fputs("zorv-publish server: give the site, --name, --item-table and --arg\n", stderr);
        return kExitUsage;
    }
    const SiteLayout site{args.words[0]};
    if (!fs::is_directory(site.Dat()))
        throw PublishError(site.root.string() + ": no site here (zorv-publish init makes one)");
    SiteWrite write(site, args);  // with --key, the site's signatures are checked first
    std::uint32_t crc = 0;
    // The checksum is taken before the lists are read, so an unreadable table stops the command
    // before any record is touched.
    if (!fs::is_regular_file(*table) || !CCrc32().FileChecksum(*table, crc))
        throw PublishError(*table + ": cannot be read");

    SiteLists lists = ReadSiteLists(site);
    auto record = std::find_if(lists.servers.begin(), lists.servers.end(),
                               [&](const ServerRecord& r) { return r.name == *name; });
    // Noted now, because `record` points at a real element in both cases once the branch below has
    // run.
    const bool replacing = record != lists.servers.end();
    if (!replacing) {
        // The limit counts only for a new name; a server in a full list can still be replaced.
        if (lists.servers.size() >= static_cast<std::size_t>(kMaxServers))
            throw PublishError("svl.evp already holds ten servers, all the launcher shows");
        lists.servers.push_back({*name, "", "", ""});
        // push_back may move the vector's storage, so the iterator is taken afresh instead of
        // being kept from the search.
        record = lists.servers.end() - 1;
    }
    const std::string checksum = ChecksumTextUpper(crc);
    // The same table as before needs no new archive; a published archive is never rewritten.
    const bool reuse = replacing && record->itemChecksum == checksum && !args.Has("--archive") &&
                       fs::is_regular_file(site.Archive(record->archive));
    // A replaced record brings its present archive name, which stays if `reuse` holds: a run that
    // changes only --arg finds the same checksum and makes no new archive.
    std::string archive = record->archive;
    if (!reuse) {
        // The default name follows the record's place in the list: the third server asks for
        // "item_s3", and FreeArchiveName moves on to "item_s3_2.7z" if the first is taken. A name
        // given with --archive is not renumbered; if it exists, the check below refuses it.
        archive = args.Value("--archive")
                      .value_or(FreeArchiveName(
                          site, "item_s" + std::to_string(record - lists.servers.begin() + 1)));
        const std::string problem = ArchiveNameProblem(archive);
        if (!problem.empty()) throw PublishError("archive name \"" + archive + "\": " + problem);
        if (fs::exists(site.Archive(archive)))
            throw PublishError(site.Archive(archive).string() + ": already exists");
    }
    *record = {*name, checksum, *argument, archive};
    const std::string listText = FormatServerList(lists.servers);  // refuses before any work

    write.Replace(site.ServerList(), listText);
    if (!reuse) {
        // The entry in the archive must be called kItemTableEntry whatever the given file is
        // called, so the table is copied to that path in a scratch folder, which then serves as
        // the root for MakeArchive.
        ScratchFolder scratch;
        const fs::path inside = scratch.path() / kItemTableEntry;
        fs::create_directories(inside.parent_path());
        fs::copy_file(*table, inside);
        // The copy gets a fixed mode, so the mode of the given file does not reach the archive.
        fs::permissions(inside, fs::perms(0644));
        write.MakeArchive(archive, scratch.path(), {kItemTableEntry});
    }
    std::printf("server %ld \"%s\": item table %s in %s%s\n",
                static_cast<long>(record - lists.servers.begin() + 1), name->c_str(),
                checksum.c_str(), archive.c_str(), replacing ? " (replaced)" : "");
    return write.Finish();
}
