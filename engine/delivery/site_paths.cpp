/*
 * Builds the names of delivery files relative to "Launcher/", and the URLs made from them.
 */
#include "delivery/site_paths.h"

#include "delivery/hash_text.h"
#include "download/archive_url.h"

std::string ManifestPath(int version) {
    return std::string(kDeliveryFolder) + "/manifest-" + std::to_string(version);
}

std::string CompressedManifestPath(int version) {
    return ManifestPath(version) + ".zst";
}

// A hash starting "ab12" lies in "objects/ab/".
std::string ObjectPath(const ContentHash& content) {
    const std::string hex = HashText(content);
    return std::string(kDeliveryFolder) + "/objects/" + hex.substr(0, 2) + "/" + hex;
}

std::string DeltaPath(const ContentHash& from, const ContentHash& to) {
    const std::string hex = HashText(to);
    return std::string(kDeliveryFolder) + "/deltas/" + hex.substr(0, 2) + "/" + HashText(from) +
           "-" + hex;
}

// `base` is used unescaped and must have no trailing slash, since one is added here.
std::string SiteFileUrl(const std::string& base, const std::string& path) {
    return base + "/Launcher/" + EscapeUrlPath(path);
}
