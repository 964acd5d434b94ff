// What a game folder holds, by hashing: each file read once, its whole SHA-256 and (when asked)
// the SHA-256 of each of its fixed-size pieces, files spread over every core.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "signature/content_hash.h"

struct LocalFile {
    bool present = false;  // a regular file inside the folder (no link on the way)
    std::uint64_t size = 0;
    ContentHash whole{};
    std::vector<ContentHash> pieces;  // only when pieces were asked for
};

struct LocalFileRequest {
    std::string path;             // relative, normal form
    std::uint32_t pieceSize = 0;  // 0: the whole hash only
    // The pieces' hashes only, no whole hash: the pieces of one file are then hashed on every
    // core at once (a verify of one large file is not held to one core).
    bool piecesOnly = false;
};

// Hashes each requested file under `gameDir`. A file that cannot be opened reads as missing. The
// answers are in the order of `requests`; a stop leaves the rest unread (answered missing).
std::vector<LocalFile> HashLocalFiles(const std::filesystem::path& gameDir,
                                      const std::vector<LocalFileRequest>& requests,
                                      const std::atomic<bool>* stop = nullptr,
                                      unsigned threads = 0);
