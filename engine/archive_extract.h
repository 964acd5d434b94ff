// Installs a 7z archive into the game folder: every entry lands under its stored relative path,
// replacing what is there, and nothing is replaced unless the whole archive read back sound.
#pragma once

#include <atomic>
#include <filesystem>
#include <stdexcept>

class ExtractError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Extracts `archive` into `gameDir`. Entries are first written to a staging folder inside the
// game folder and checked (CRC, encryption, names that would leave the folder, links); only
// then, once every place has been checked (no link on the way, no folder where a file goes),
// are they moved into place. Throws ExtractError with a readable reason; a failure before the
// move leaves the game folder as it was, and only a disk error during the move (disk full, a
// file that cannot be replaced) can leave part of the archive installed. `stop`, when set,
// aborts between blocks.
void ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& gameDir,
                    const std::atomic<bool>* stop = nullptr);

// Answers why an entry name may not be extracted, or nullptr when it may.
const char* UnsafeEntryNameReason(const std::string& name);
