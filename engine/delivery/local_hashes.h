// What a game folder holds, by hashing: each file read once, its whole SHA-256 and (when asked)
// the SHA-256 of each of its fixed-size pieces, small files read on every core at once and a
// large file's pieces spread over every core.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "signature/content_hash.h"

struct LocalFile {
    bool present = false;  // a regular file inside the folder (no link on the way)
    std::uint64_t size = 0;
    ContentHash whole{};
    std::vector<ContentHash> pieces;  // only when pieces were asked for
    // What the file system said of the file before it was read; `steady` when it said the same
    // once the file was read, so the hashes are those of the file so described.
    FileIdentity identity;
    bool steady = false;
};

struct LocalFileRequest {
    std::string path;             // relative, normal form
    std::uint32_t pieceSize = 0;  // 0: the whole hash only
    // The pieces' hashes only, no whole hash: a large file's pieces are then hashed on every
    // core at once (a verify of one large file is not held to one core).
    bool piecesOnly = false;
    // The size the file should have: it cuts a large file into runs of pieces, and it is what
    // the progress counts the file for.
    std::uint64_t expectedSize = 0;
};

// Bytes read so far of the requests' expected total; called on the calling thread, a few
// times a second.
using HashProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Hashes each requested file under `gameDir`. A file that cannot be opened reads as missing. The
// answers are in the order of `requests`; a stop leaves the rest unread (answered missing).
std::vector<LocalFile> HashLocalFiles(const std::filesystem::path& gameDir,
                                      const std::vector<LocalFileRequest>& requests,
                                      const std::atomic<bool>* stop = nullptr,
                                      const HashProgress& onProgress = {}, unsigned threads = 0);
