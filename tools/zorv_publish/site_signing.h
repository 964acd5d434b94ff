// Signatures on a site: each list and each archive gets "<file>.sig" beside it, made with the
// publisher's secret key; verify checks them against public keys as the launcher does. What is
// signed again must first show a signature that holds: a file changed after it was signed is
// never signed unless the publisher names it.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "signature/content_hash.h"
#include "signature/public_key.h"
#include "signature/secret_key.h"
#include "signature/signature_check.h"
#include "site_layout.h"
#include "site_source.h"
#include "site_verify.h"

// A list or an archive of the site as it lies there (read without following links), and whether
// the signature beside it holds.
struct SignedFile {
    std::string path;                     // under Launcher/: "svl.evp", "dat/patch1.7z"
    bool present = false;                 // false: no such file, nothing else is set
    std::optional<SiteProblem> unusable;  // it or its signature is a link, or cannot be read
    ContentHash hash{};
    std::string bytes;  // the file's bytes, for a list only
    SignatureStatus status = SignatureStatus::Missing;
};

// Reads the file `path` (under Launcher/) once, hashing it, and checks its signature file
// against `keys`.
SignedFile CheckSignedFile(const SiteLayout& site, const std::string& path,
                           const PublisherKeys& keys);

// Where and why, for a file whose signature does not hold ("Launcher/svl.evp.sig",
// "không tìm thấy chữ ký"); with the file's hash when `withHash`.
SiteProblem SignatureProblem(const SignedFile& file, bool withHash);

// The files that sign covers, as paths under Launcher/: the lists that are there, the site
// record and every manifest of the delivery data, then every plain file under Launcher/dat/ but
// signatures and hidden files, by name. A link (or anything but a plain file or a folder) goes
// into `refused` instead; a linked Launcher/, Launcher/delivery/ or Launcher/dat/ refuses
// everything under it. Throws PublishError when there is no site.
std::vector<std::string> SignablePaths(const SiteLayout& site, std::vector<SiteProblem>& refused);

// The path under Launcher/ that a publisher's `word` names ("vsl.evp", "dat/patch1.7z",
// "site.rec", "delivery/manifest-3", either with "Launcher/" in front), or nothing when it can
// name no file that sign covers.
std::optional<std::string> SignablePathOf(const std::string& word);

// The archives that the list `listName` ("svl.evp", "ipl.evp", "vsl.evp") with these bytes names.
std::set<std::string> ArchivesNamedBy(const std::string& listName, const std::string& bytes);

// What a publisher runs to sign files whose signature is missing ("zorv-publish sign SITE --key
// KEYFILE svl.evp ..."), the words quoted for a shell where needed.
std::string SignCommand(const SiteLayout& site, const std::string& keyFile,
                        const std::vector<std::string>& paths);

// The signature problems of a site as the launcher with `keys` meets them: each list, and each
// archive the lists name. A list or archive that is missing altogether is left to the other checks.
std::vector<SiteProblem> VerifySiteSignatures(SiteSource& source, const PublisherKeys& keys);

// The secret key of --key; throws PublishError naming the file when it cannot be used.
SecretKey ReadKeyOption(const std::string& file);

// The keys of every --public-key; throws PublishError for one that is not a key.
PublisherKeys ParseKeyOptions(const std::vector<std::string>& texts);

inline constexpr const char* kSiteLists[] = {"svl.evp", "ipl.evp", "vsl.evp"};

// True for the name of one of the three lists.
bool IsSiteList(const std::string& name);
