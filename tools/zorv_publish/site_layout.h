// Where the launcher finds things on a site: three lists under Launcher/ and the archives under
// Launcher/dat/.
#pragma once

#include <filesystem>
#include <string>

inline constexpr int kMaxServers = 10;
inline constexpr int kMaxFileChecks = 10;
inline constexpr int kMaxVersions = 100;
inline constexpr const char* kItemTableEntry = "local/common/table/item_1.csv";

struct SiteLayout {
    std::filesystem::path root;

    std::filesystem::path Launcher() const { return root / "Launcher"; }
    std::filesystem::path ServerList() const { return Launcher() / "svl.evp"; }
    std::filesystem::path FileCheckList() const { return Launcher() / "ipl.evp"; }
    std::filesystem::path VersionList() const { return Launcher() / "vsl.evp"; }
    std::filesystem::path Dat() const { return Launcher() / "dat"; }
    std::filesystem::path Archive(const std::string& name) const { return Dat() / name; }
};
