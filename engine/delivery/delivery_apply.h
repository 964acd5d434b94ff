// Carries out a delivery plan: each file is rebuilt beside the game's files from a delta, its
// missing pieces or its whole object (several files at once), checked piece by piece against the
// manifest's hashes as its bytes arrive, and only then moved into place over the old one, so a
// file is always its old or its new version. Then the files the publisher dropped are removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "delivery/delivery_plan.h"
#include "delivery/site_fetch.h"

struct DeliveryEvents {
    // Bytes fetched so far of the plan's total, and the file being fetched.
    std::function<void(const std::string& path, std::uint64_t done, std::uint64_t total)>
        onProgress;
    // A download waits before its next try (as DownloadEvents::onRetryWait).
    std::function<void(double seconds, int nextTry, int maxTries, bool busy)> onRetryWait;
    // A transfer has stopped for the player's pause; it goes on once the pause is lifted.
    std::function<void()> onPaused;
};

enum class ApplyResult { Done, Cancelled };

// Throws NetworkError when a server fails, ExtractError for data that does not hold (its text
// names the file), FileError when the folder cannot be written. Files already moved into place
// hold their new version; the file under way is left as it was.
ApplyResult ApplyDelivery(const std::filesystem::path& gameDir, const Manifest& target,
                          const DeliveryPlan& plan, const SiteAccess& site,
                          const DeliveryEvents& events);

// Whether `relative` lies under `gameDir` with no link on the way (the last component may be
// anything, or missing).
bool PathStaysInFolder(const std::filesystem::path& gameDir, const std::string& relative);
