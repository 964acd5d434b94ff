// The game folder's own record of what it holds: for each file the updater installed or hashed,
// its SHA-256 and the hashes of its pieces, with what the file system said of the file at that
// moment (FileIdentity). A file that the file system still describes the same way holds what was
// recorded, so an update need not read it again. Kept beside the installed manifest, binary, with
// its own SHA-256 at the end; written whole beside its place, flushed, then renamed.
//
// A record is only ever a shortcut: one that is missing, damaged, of another piece size or
// describing another folder is not used, and an entry whose file changed in the same tick of the
// file system's clock as the record was written (so a later write could keep its times) is left
// out as it is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "delivery/manifest.h"
#include "files/file_in_folder.h"
#include "platform/file_identity.h"
#include "signature/content_hash.h"

inline constexpr const char* kFolderRecordName = ".zorv-files";

struct RecordedFile {
    FileIdentity identity;
    ContentHash whole{};
    std::vector<ContentHash> pieces;
};

class FolderRecord {
public:
    explicit FolderRecord(std::uint32_t pieceSize = 0) : pieceSize_(pieceSize) {}

    // The record kept in `gameDir` for pieces of `pieceSize`; empty when there is none that can
    // be trusted.
    static FolderRecord Load(const std::filesystem::path& gameDir, std::uint32_t pieceSize);
    // The same from the record's bytes, for the folder whose inode is `folderFile`, the record
    // written at `writtenNs` (its file's modification time).
    static FolderRecord Parse(std::string_view bytes, std::uint32_t pieceSize,
                              std::uint64_t folderFile, std::int64_t writtenNs);

    const RecordedFile* Find(const std::string& path) const;
    void Put(const std::string& path, RecordedFile file);
    void Forget(const std::string& path) { files_.erase(path); }
    std::size_t size() const { return files_.size(); }
    const std::unordered_map<std::string, RecordedFile>& files() const { return files_; }

    // Writes the record whole, durably. A record is only a shortcut: false, never an exception,
    // when it cannot be written (the old one, if any, then stays or is removed).
    bool Save(const std::filesystem::path& gameDir) const;

private:
    std::uint32_t pieceSize_;
    std::unordered_map<std::string, RecordedFile> files_;
};

// The identities of files under one folder, asked one after the other: the folders on the way
// are opened once for a run of files beneath them, each from the one before without following
// links, so that a link on the way answers nothing, as OpenFileInFolder refuses it.
class FolderLookup {
public:
    explicit FolderLookup(std::filesystem::path gameDir) : gameDir_(std::move(gameDir)) {}

    // False when `relative` (normal form) is missing, not a regular file, or reached through a
    // link.
    bool Identity(const std::string& relative, FileIdentity& out);

private:
    std::filesystem::path gameDir_;
    std::vector<std::string> names_;   // the folders open below the game folder, in order
    std::vector<FileDescriptor> fds_;  // fds_[0]: the game folder; fds_[i + 1]: names_[i]
};

// The files an install moves into place, added to the folder's record as each lands (from any
// thread); the record is written once, as the install ends, whichever way it ends.
class PlacedFiles {
public:
    // `found`: the record as the install's plan left it.
    PlacedFiles(std::filesystem::path gameDir, FolderRecord found)
        : gameDir_(std::move(gameDir)), record_(std::move(found)) {}
    ~PlacedFiles();
    PlacedFiles(const PlacedFiles&) = delete;
    PlacedFiles& operator=(const PlacedFiles&) = delete;

    // `entry`'s file has just been moved into place, checked against the manifest.
    void Add(const ManifestEntry& entry);

private:
    std::filesystem::path gameDir_;
    std::mutex mutex_;
    FolderRecord record_;
    bool changed_ = false;
};
