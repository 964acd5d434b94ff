// Installs a 7z archive into the game folder: every entry lands under its stored relative path,
// replacing what is there, and nothing is replaced unless the whole archive read back sound.
#pragma once

#include <atomic>
#include <filesystem>

#include "base/errors.h"

// Extracts `archive` into `gameDir`, in four parts:
//  1. the entry list is read and checked (names in their normal form, no clash between
//     entries, files and folders only, nothing encrypted), their declared sizes are compared
//     with the free space, and each place in the game folder is checked;
//  2. the entries are written to a staging folder inside the game folder (CRC checked);
//  3. the staged entries are checked whole and every place again;
//  4. everything is moved into place.
// Throws ExtractError with a readable reason (ExtractStopped for the stop flag). A failure before
// part 4 leaves the game folder as it was; only a disk error during the moves can leave part of the
// archive installed. `stop`, when raised before part 4, ends the extraction with nothing installed;
// once the moves began the archive is installed whole.
void ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& gameDir,
                    const std::atomic<bool>* stop = nullptr);
