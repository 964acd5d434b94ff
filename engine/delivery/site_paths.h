// Where the delivery data lies on a site, under "Launcher/" (the same paths name the signed
// files): the site record, one manifest per version, content objects and deltas. Objects and
// deltas are named by the hashes of what they hold, so a name never changes its bytes.
#pragma once

#include <string>

#include "signature/content_hash.h"

inline constexpr const char* kSiteRecordPath = "site.rec";
inline constexpr const char* kDeliveryFolder = "delivery";

// "delivery/manifest-<version>"
std::string ManifestPath(int version);
// "delivery/manifest-<version>.zst": the same manifest as one zstd frame, which players fetch
// first. Its bytes once decoded are the manifest's: the record's hash and the manifest's
// signature cover those.
std::string CompressedManifestPath(int version);
// "delivery/objects/<first two digits>/<hash>": a file's bytes, one zstd frame per piece.
std::string ObjectPath(const ContentHash& content);
// "delivery/deltas/<first two digits of to>/<from>-<to>": one zstd frame that rebuilds `to`
// with the file `from` as its reference.
std::string DeltaPath(const ContentHash& from, const ContentHash& to);

// "<base>/Launcher/<path>", escaped where a URL needs it.
std::string SiteFileUrl(const std::string& base, const std::string& path);
