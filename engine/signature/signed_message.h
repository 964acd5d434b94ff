// The bytes a publisher's signature covers: a format tag with its version, the file's path
// under "Launcher/" and the hash of its content. The path ties a signature to one file, so a
// signed archive cannot be served under another name, nor one list pass as another.
#pragma once

#include <string>

#include "signature/content_hash.h"

// Format tag and version, also the first word of a signature file.
inline constexpr const char* kSignatureFormatTag = "zorv-sig-1";

// The tag, a NUL, the path's length (4 bytes, big-endian), the path ("svl.evp", "dat/p1.7z"),
// then the 32 bytes of the hash. Every part has a fixed size or a stated length, so no two
// (path, hash) pairs give the same bytes.
std::string SignedMessage(const std::string& path, const ContentHash& hash);
