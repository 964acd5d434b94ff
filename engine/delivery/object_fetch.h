// One file rebuilt from the site as its bytes arrive: its object (one zstd frame per piece) or a
// delta, streamed from the server, decoded and checked piece by piece into a local file, with no
// copy of the compressed bytes on disk. A dropped or stalled transfer goes on by range from the
// first piece not yet checked; a piece that does not hold is fetched again from there, once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "delivery/manifest.h"
#include "delivery/mapped_file.h"
#include "delivery/site_fetch.h"

// What the player is told about a file whose fetched bytes do not match the manifest.
std::string DataMismatch(const std::string& path);

struct ObjectFetch {
    const ManifestEntry* entry = nullptr;
    std::uint32_t pieceSize = kDefaultPieceSize;
    std::string sitePath;  // the object's or the delta's path under "Launcher/"
    const MappedFile* reference =
        nullptr;                 // a delta's reference (the old file); none for an object
    std::size_t firstPiece = 0;  // an object's pieces before this one are in the file already
    // The transfers' own flags, raised by the caller when the run stops or another file failed.
    StopFlags flags;
    std::function<void(std::uint64_t bytes)> onBytes;  // bytes received, as they come
    std::function<void()> onTick;  // about every 50 ms of a transfer or a wait before a retry
    std::function<void(double seconds, int nextTry, int maxTries, bool busy)> onRetryWait;
    std::function<void()> onPaused;  // the transfer has stopped for the player's pause
};

// Rebuilds the file into `fd` (truncated to its checked pieces first). Answers false when a flag
// was raised. Throws NetworkError once every server has failed, ExtractError (DataMismatch) for
// data that does not hold, FileError when the file cannot be written.
bool FetchObject(int fd, const ObjectFetch& fetch, const SiteAccess& site);
