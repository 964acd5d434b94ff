#include "site_record_writer.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "atomic_write.h"
#include "delivery/site_paths.h"
#include "delivery/site_record.h"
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

std::optional<fs::path> RenewSiteRecord(const SiteLayout& site) {
    std::error_code ec;
    if (!fs::is_directory(site.Launcher() / kDeliveryFolder, ec)) return std::nullopt;
    const fs::path path = site.Launcher() / kSiteRecordPath;
    SiteRecord record;
    if (fs::exists(path, ec)) {
        std::string why;
        if (!ParseSiteRecord(ReadWhole(path), record, why))
            throw PublishError(path.string() + ": " + why + "; the serial cannot go on from it");
    }
    ++record.serial;
    record.time = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    record.serverList = HashContent(ReadWhole(site.ServerList()));
    record.fileCheckList = HashContent(ReadWhole(site.FileCheckList()));
    record.versionList = HashContent(ReadWhole(site.VersionList()));
    // The newest manifest is that of the last version, when it has one.
    const int versions = static_cast<int>(ReadSiteLists(site).versions.size());
    record.manifestVersion = 0;
    if (versions > 0 && fs::is_regular_file(site.Launcher() / ManifestPath(versions), ec)) {
        record.manifestVersion = versions;
        record.manifest = HashContent(ReadWhole(site.Launcher() / ManifestPath(versions)));
    }
    WriteFileReplacing(path, FormatSiteRecord(record));
    return path;
}
