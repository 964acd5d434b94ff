// The record of a site ("Launcher/site.rec", signed like a list): an increasing serial, the time
// it was made, the SHA-256 of the three lists and of the newest manifest. A player keeps the
// highest serial it has seen and never accepts a lower one, so an old signed list or manifest
// cannot be served again.
//
//   zorv-site-1
//   serial <n>
//   time <seconds since 1970, UTC>
//   list svl.evp <sha256>
//   list ipl.evp <sha256>
//   list vsl.evp <sha256>
//   manifest <version> <sha256>      (only once the site carries delivery data)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "signature/content_hash.h"

inline constexpr std::size_t kMaxSiteRecordBytes = 4096;

struct SiteRecord {
    std::uint64_t serial = 0;
    std::int64_t time = 0;
    ContentHash serverList{}, fileCheckList{}, versionList{};
    int manifestVersion = 0;  // 0: no manifest
    ContentHash manifest{};
};

std::string FormatSiteRecord(const SiteRecord& record);
bool ParseSiteRecord(std::string_view text, SiteRecord& record, std::string& why);
