// The site record, renewed by every command that changes a site that carries delivery data: the
// next serial, the time, the hashes of the three lists and of the newest manifest.
#pragma once

#include <filesystem>
#include <optional>

#include "site_layout.h"

// Writes "Launcher/site.rec" and answers its path; nothing (and nothing written) for a site
// without delivery data. Throws PublishError when the record there cannot be read (a serial is
// never started again from one).
std::optional<std::filesystem::path> RenewSiteRecord(const SiteLayout& site);
