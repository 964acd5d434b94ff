// One file rebuilt from the site as its bytes arrive: its object (one zstd frame per piece) or a
// delta, streamed from the server, decoded and checked piece by piece into a local file, with no
// copy of the compressed bytes on disk. A dropped, stalled or paused transfer of the object goes
// on by range from the first piece not yet checked (a file whose pieces are all there needs no
// request); a piece that does not hold is fetched again from there, once. An answer that cannot
// go on from there (416, a range from another byte, the whole object) drops what was kept and the
// object comes again whole. A delta goes on by range from its next byte with its decoder kept;
// a delta that has to begin again a second time (bytes that do not hold, an answer that cannot go
// on, no server that has it) gives way to the object from the first piece it did not check.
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
    std::string objectPath;  // the object's path under "Launcher/"
    // A delta's path under "Launcher/", its bytes, and its reference (the old file); no
    // reference: the object alone.
    std::string deltaPath;
    std::uint64_t deltaBytes = 0;
    const MappedFile* reference = nullptr;
    std::size_t firstPiece = 0;  // an object's pieces before this one are in the file already
    // The transfers' own flags, raised by the caller when the run stops or another file failed.
    StopFlags flags;
    std::function<void(std::uint64_t bytes)> onBytes;  // bytes received, as they come
    // Before each transfer: the bytes that, from there, complete the file (none for pieces a
    // killed run kept).
    std::function<void(std::uint64_t bytes)> onRemaining;
    std::function<void()> onTick;  // about every 50 ms of a transfer or a wait before a retry
    std::function<void(double seconds, int nextTry, int maxTries, bool busy)> onRetryWait;
    std::function<void()> onPaused;  // the transfer has stopped for the player's pause
};

// Rebuilds the file into `fd` (truncated to its checked pieces first). Answers false when a flag
// was raised. Throws NetworkError once every server has failed, ExtractError (DataMismatch) for
// data that does not hold, FileError when the file cannot be written.
bool FetchObject(int fd, const ObjectFetch& fetch, const SiteAccess& site);
