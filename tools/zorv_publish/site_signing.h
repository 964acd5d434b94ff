// Signatures on a site: each list and each archive gets "<file>.sig" beside it, made with the
// publisher's secret key; verify checks them against public keys as the launcher does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "signature/public_key.h"
#include "signature/secret_key.h"
#include "site_layout.h"
#include "site_source.h"
#include "site_verify.h"

// Writes "<file>.sig" for each of `files` (lists and archives under the site's Launcher/ folder,
// full paths), each file read once. Throws PublishError for a file outside Launcher/ or one that
// cannot be read, FileError when a signature cannot be written.
void SignSiteFiles(const SiteLayout& site, const std::vector<std::filesystem::path>& files,
                   const SecretKey& key);

// The three lists and every archive under Launcher/dat/ (every regular file but signatures).
std::vector<std::filesystem::path> SignableSiteFiles(const SiteLayout& site);

// The signature problems of a site as the launcher with `keys` meets them: each list, and each
// archive the lists name. A list or archive that is missing altogether is left to the other checks.
std::vector<SiteProblem> VerifySiteSignatures(SiteSource& source, const PublisherKeys& keys);

// The secret key of --key; throws PublishError naming the file when it cannot be used.
SecretKey ReadKeyOption(const std::string& file);

// The keys of every --public-key; throws PublishError for one that is not a key.
PublisherKeys ParseKeyOptions(const std::vector<std::string>& texts);
