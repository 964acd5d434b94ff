// The site record, renewed by every command that changes a site that carries delivery data: the
// next serial, the time, the hashes of the three lists and of the newest manifest.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "site_layout.h"

// Writes "Launcher/site.rec" and answers its path; nothing (and nothing written) for a site
// without delivery data. Throws PublishError when the record there cannot be read (a serial is
// never started again from one).
std::optional<std::filesystem::path> RenewSiteRecord(const SiteLayout& site);

// The text of the next record for the site as a command will leave it: `read` answers the bytes
// of a file under Launcher/ ("svl.evp", "delivery/manifest-3") as the site will hold them, or
// nothing. Nothing for a site without delivery data. Throws as above.
std::optional<std::string> NextSiteRecord(
    const SiteLayout& site,
    const std::function<std::optional<std::string>(const std::string& path)>& read);
