// What a game folder needs to reach a manifest: for each file that does not hold, the smallest
// sound way to fetch it (a delta from the file there, its missing pieces, or its whole object),
// the folders to make, and the files the previous manifest listed that this one drops.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "delivery/folder_record.h"
#include "delivery/local_hashes.h"
#include "delivery/manifest.h"

enum class FileState { Missing, Changed };
enum class FileFetch { Whole, Pieces, Delta };

struct FilePlan {
    const ManifestEntry* entry = nullptr;
    FileState state = FileState::Missing;
    FileFetch fetch = FileFetch::Whole;
    std::uint64_t bytes = 0;  // on the wire
    ContentHash deltaFrom{};
    // Pieces: for each piece of the new file, the offset in the local file of a piece with the
    // same hash, or -1 when it is fetched.
    std::vector<std::int64_t> localPiece;
};

struct DeliveryPlan {
    std::vector<FilePlan> files;                // in manifest order
    std::vector<const ManifestEntry*> folders;  // folders to make
    std::vector<std::string> removals;          // files, then folders (deepest first)
    std::uint64_t downloadBytes = 0;
    bool stopped = false;
    // What the folder was found to hold: the folder's record as the plan leaves it (written by
    // an update and a verify at once, by a repair only once it has put a file into place).
    FolderRecord record;
};

enum class PlanPurpose {
    Update,  // every way, and what the previous manifest drops
    Verify,  // whole hashes only: which files do not hold
    Repair,  // as an update, without removals
};

// Hashes what `gameDir` holds of `target`. Player files are left alone when present (and, for
// Verify, even when missing). `previous` (may be null) names the files an update removes.
// For Update, a file that the folder's record still describes is taken as holding what it
// recorded and is not read; Verify and Repair read every file. Every file read is recorded
// (Verify: each that holds) in `record`.
// `onProgress` counts the bytes read of all there is to read.
DeliveryPlan PlanDelivery(const std::filesystem::path& gameDir, const Manifest& target,
                          const Manifest* previous, PlanPurpose purpose,
                          const std::atomic<bool>* stop = nullptr,
                          const HashProgress& onProgress = {});
