// The manifest of one version: every folder and file of the game tree, with each file's size,
// mode and SHA-256, the hashes of its fixed-size pieces with the size of each piece's zstd frame
// in the file's object, and the deltas that rebuild it from earlier versions of the file.
//
// Text, one record a line, the path last and escaped (%XX for bytes up to space, DEL and '%'):
//   zorv-manifest-1
//   version <n>
//   piece-size <bytes>
//   d <mode> <path>                         a folder
//   f <mode> <size> <sha256> <path>         a file ("u" in place of "f": the player's own file)
//   p <sha256> <frame bytes>                its pieces, in order, one line each
//   x <sha256 of an earlier file> <bytes>   a delta from that file, zero or more
// It comes from the network: read strictly, every path held to the archive-name rules.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "signature/content_hash.h"

inline constexpr std::uint32_t kDefaultPieceSize = 1u << 20;
inline constexpr std::size_t kMaxManifestBytes = 256u << 20;

struct ManifestPiece {
    ContentHash hash{};
    std::uint64_t packed = 0;  // bytes of its frame in the object
};

struct ManifestDelta {
    ContentHash from{};
    std::uint64_t size = 0;
};

struct ManifestEntry {
    std::string path;  // normal form: components joined by '/'
    bool folder = false;
    bool playerFile = false;  // installed when missing, never replaced, never reported
    mode_t mode = 0644;
    std::uint64_t size = 0;
    ContentHash hash{};
    std::vector<ManifestPiece> pieces;
    std::vector<ManifestDelta> deltas;

    std::uint64_t ObjectSize() const;
    std::uint64_t PieceOffset(std::size_t index) const;  // of its frame in the object
};

struct Manifest {
    int version = 0;
    std::uint32_t pieceSize = kDefaultPieceSize;
    std::vector<ManifestEntry> entries;  // folders before what they hold

    const ManifestEntry* Find(std::string_view path) const;
};

std::string FormatManifest(const Manifest& manifest);

// False, with the reason, for anything that is not a well-formed manifest whose paths all stay in
// the game folder and stand beside each other.
bool ParseManifest(std::string_view text, Manifest& manifest, std::string& why);
