// A site signed by a publisher key made for the test, and a snapshot of a game folder, for the
// tests of signed lists and archives.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "signature/content_hash.h"
#include "signature/secret_key.h"
#include "signature/signature_check.h"
#include "temp_dir.h"

// Everything under a folder: relative path -> kind, permission bits and content; the names in
// `ignore` (such as the run lock a process leaves) are left out.
using FolderSnapshot = std::map<std::string, std::string>;
FolderSnapshot SnapshotFolder(const std::filesystem::path& root,
                              const std::set<std::string>& ignore = {});

// Writes "<launcher>/<path>.sig" for the file "<launcher>/<path>" as signed by `key`.
void SignSiteFile(const SecretKey& key, const std::filesystem::path& launcher,
                  const std::string& path);
