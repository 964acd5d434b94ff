/*
 * Builds the record that follows the one a site has now. NextSiteRecord parses the current record,
 * raises its serial, and fills in the time and fresh hashes from bytes that its `read` callback
 * supplies, so a caller can describe a site not yet on disk. RenewSiteRecord passes a callback
 * that reads the disk and then writes the result, so it must run after the lists and manifests are
 * in place.
 */
#include "site_record_writer.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <limits>

#include "atomic_write.h"
#include "delivery/site_paths.h"
#include "delivery/site_record.h"
#include "list_text.h"
#include "publish_error.h"
#include "signature/content_hash.h"
#include "site_lists.h"

namespace fs = std::filesystem;

namespace {
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

std::optional<std::string> NextSiteRecord(
    const SiteLayout& site,
    const std::function<std::optional<std::string>(const std::string& path)>& read) {
    std::error_code ec;
    // The delivery folder alone decides whether a site carries a record; without it neither the
    // old record nor `read` is touched.
    if (!fs::is_directory(site.Launcher() / kDeliveryFolder, ec)) return std::nullopt;
    const fs::path path = site.Launcher() / kSiteRecordPath;
    SiteRecord record;
    if (fs::exists(path, ec)) {
        std::string why;
        if (!ParseSiteRecord(ReadWhole(path), record, why))
            throw PublishError(path.string() + ": " + why + "; the serial cannot go on from it");
    }
    // Players keep the highest serial they have seen: one that went round to 0 would be refused
    // by every one of them.
    if (record.serial == std::numeric_limits<std::uint64_t>::max())
        throw PublishError(path.string() + ": serial " + std::to_string(record.serial) +
                           " is the last there is; no record can follow it");
    // The test above makes this step safe from wrapping: a serial one below the maximum may still
    // move up to it, and the call after that throws.
    ++record.serial;
    record.time = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    // A list that `read` does not find is hashed as empty content. The version list is kept in a
    // variable because its records are counted below as well.
    const std::string versionList = read("vsl.evp").value_or("");
    record.serverList = HashContent(read("svl.evp").value_or(""));
    record.fileCheckList = HashContent(read("ipl.evp").value_or(""));
    record.versionList = HashContent(versionList);
    // The newest manifest is that of the last version, when it has one.
    const int versions = ListText::Version(versionList).Records();
    // Zero stands for no manifest. With three versions only manifest 3 is asked for; if it is
    // absent the number stays 0, and manifest 2 is not tried in its place.
    record.manifestVersion = 0;
    if (versions > 0) {
        if (const auto manifest = read(ManifestPath(versions))) {
            record.manifestVersion = versions;
            record.manifest = HashContent(*manifest);
        }
    }
    return FormatSiteRecord(record);
}

std::optional<fs::path> RenewSiteRecord(const SiteLayout& site) {
    const auto text =
        NextSiteRecord(site, [&](const std::string& name) -> std::optional<std::string> {
            std::error_code ec;
            if (!fs::is_regular_file(site.Launcher() / name, ec)) return std::nullopt;
            return ReadWhole(site.Launcher() / name);
        });
    if (!text) return std::nullopt;
    const fs::path path = site.Launcher() / kSiteRecordPath;
    // The whole text is ready before the write begins, so an exception from NextSiteRecord leaves
    // the old record as it was.
    WriteFileReplacing(path, *text);
    return path;
}
