// What a game folder keeps of the delivery: the manifest it last installed whole (so an update
// knows which files the publisher dropped, and verify what to check), and the highest site
// serial it has seen (so an older site record is never accepted again) with the count of versions
// that record's lists name (so a folder knows it has not installed them all yet).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "delivery/manifest.h"

inline constexpr const char* kInstalledManifestName = ".zorv-manifest";
inline constexpr const char* kSiteSerialName = ".zorv-site-serial";

// The installed manifest; nothing when there is none or it does not read.
std::optional<Manifest> ReadInstalledManifest(const std::filesystem::path& gameDir);
// Writes the manifest's text whole, beside its place then renamed. Throws FileError.
void WriteInstalledManifest(const std::filesystem::path& gameDir, const std::string& text);

// The folder has taken the site's delivery data: it keeps the manifest it installed, or a signed
// site's serial.
bool HasTakenDeliveryData(const std::filesystem::path& gameDir);

// The highest serial kept; 0 for none.
std::uint64_t ReadKeptSerial(const std::filesystem::path& gameDir);
// The count of versions the lists of the kept serial's record hold; 0 for none.
int ReadKeptVersionCount(const std::filesystem::path& gameDir);
// Keeps `serial`, with the count of `versions` its record's version list holds, when it is higher
// than the one kept. Throws FileError.
void KeepSerial(const std::filesystem::path& gameDir, std::uint64_t serial, int versions);
