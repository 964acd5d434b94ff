// The delivery data of one version, beside its 7z patch: the manifest of the whole new tree,
// the content objects it names (one zstd frame per piece, written once and never again) and,
// for each file the version changes, a delta from the old file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "site_layout.h"

struct DeliveryWritten {
    std::filesystem::path manifest;  // where the manifest goes: written by the caller
    std::string manifestText;
    // What this run made on the site (objects, deltas, the folders made for them), outermost
    // first: unreferenced until the manifest is written, removed when the command cannot finish.
    std::vector<std::filesystem::path> created;
    std::size_t objects = 0, deltas = 0;  // newly written
    std::uint64_t objectBytes = 0, deltaBytes = 0;
};

// Writes the delivery data of version `version` (the new tree `newDir`, its changes against
// `oldDir`): the objects and deltas, each written once under the name of its content; the
// manifest is answered, for the caller to write with the rest of its change. When it throws,
// what it made is removed again. Files matching one of
// `playerGlobs` are the player's own. Throws PublishError.
DeliveryWritten WriteDeliveryData(const SiteLayout& site, int version,
                                  const std::filesystem::path& oldDir,
                                  const std::filesystem::path& newDir,
                                  const std::vector<std::string>& playerGlobs);

// Removes what `created` lists (files, then the folders made for them), last first.
void RemoveCreated(const std::vector<std::filesystem::path>& created);

// The globs kept on the site ("Launcher/delivery/player-files", one a line), with `added`
// appended and written back when there are new ones.
std::vector<std::string> SitePlayerGlobs(const SiteLayout& site,
                                         const std::vector<std::string>& added);
