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
// then are they moved into place. Throws ExtractError with a readable reason; on failure the
// game folder's files are as they were. `stop`, when set, aborts between blocks.
void ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& gameDir,
                    const std::atomic<bool>* stop = nullptr);

// Answers why an entry name may not be extracted, or nullptr when it may.
const char* UnsafeEntryNameReason(const std::string& name);
