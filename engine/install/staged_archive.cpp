/*
 * Turns a 7z archive into a staging folder and later into installed files. The constructor checks
 * the entry list, the free space and each entry's place before it creates the staging folder, so
 * an archive refused by those checks leaves nothing on disk. Install() then hands the same checked
 * list to InstallStaged. On an ExtractError, either half removes the staging folder before the
 * error goes on to the caller.
 */
#include "install/staged_archive.h"

#include <sys/stat.h>

#include <cstdlib>

#include "base/utf8_path.h"
#include "base/utf8_thread_locale.h"
#include "files/free_space_check.h"
#include "files/staging_folder.h"
#include "install/archive_extract.h"
#include "install/staged_install.h"
#include "platform/long_paths.h"
#include "sevenzip/byte_source.h"
#include "sevenzip/header_reader.h"
#include "sevenzip/sevenzip_extract.h"

namespace fs = std::filesystem;

namespace {

void ThrowIfStopped(const std::atomic<bool>* stop) {
    if (stop && stop->load()) throw ExtractStopped();
}

// An entry as our own 7z reader indexes it. The Unix mode, when the archive stores one, lies in
// the high half of the attribute word; a link or a special file is named by its type bits.
ListedEntry Listed(const sevenzip::Entry& entry) {
    constexpr std::uint32_t kUnixExtension = 0x8000;
    ListedEntry listed;
    listed.rawName = entry.name;
    listed.kind = entry.directory ? ListedKind::Folder : ListedKind::File;
    listed.size = entry.size;
    // The high half counts only with this marker bit: attributes 0x81A48000 give mode 0100644, a
    // regular file with bits 0644.
    if (entry.hasAttributes && (entry.attributes & kUnixExtension)) {
        const mode_t mode = static_cast<mode_t>(entry.attributes >> 16);
        switch (mode & S_IFMT) {
            // Here the kind taken from entry.directory stands, even where the type bits disagree
            // with it.
            case 0:
            case S_IFREG:
            case S_IFDIR:
                break;
            case S_IFLNK:
                listed.kind = ListedKind::Link;
                break;
            default:
                listed.kind = ListedKind::Other;
        }
        listed.hasUnixMode = true;
        listed.mode = mode & 07777;
    }
    if (entry.hasMtime) listed.mtime = sevenzip::FromFileTime(entry.mtime);
    return listed;
}

fs::path RealGameDir(const fs::path& gameDir) {
    std::error_code ec;
    fs::path real = RealPath(gameDir, ec);
    if (ec) throw ExtractError(Utf8FromPath(gameDir) + ": " + ec.message());
    return real;
}

}  // namespace

EntryListCheck ListOwnEntries(const sevenzip::ByteSource& source, const std::string& archiveName,
                              const std::atomic<bool>* stop) {
    const sevenzip::Index index = sevenzip::ReadIndex(source, stop);
    EntryListCheck list;
    for (const sevenzip::Entry& entry : index.entries) {
        ThrowIfStopped(stop);
        list.Add(Listed(entry));
    }
    if (list.entries().empty()) throw ExtractError(archiveName + ": empty archive");
    return list;
}

// Answers 0 when the variable is unset, not a number, below 1 or above 64: a value of 100 is
// ignored, not cut down to 64.
unsigned DecodeThreads() {
    const char* text = std::getenv("ZORV_DECODE_THREADS");
    if (!text) return 0;
    const long n = std::strtol(text, nullptr, 10);
    return n > 0 && n <= 64 ? static_cast<unsigned>(n) : 0;
}

// Returns normally when everything is gone, so a catch block that calls it can rethrow the first
// error with its own type. With a leftover, a plain ExtractError replaces that error.
void RemoveStaging(StagingFolder& staging, const std::string& what) {
    std::string leftover;
    if (!staging.Remove(leftover))
        throw ExtractError(what.empty() ? "cannot remove " + leftover
                                        : what + "; cannot remove " + leftover);
}

// gameDir_ is declared before list_, so the folder is resolved before the archive is read.
StagedArchive::StagedArchive(const sevenzip::ByteSource& source, const std::string& archiveName,
                             const fs::path& gameDir, const std::atomic<bool>* stop)
    : gameDir_(RealGameDir(gameDir)), list_(ListOwnEntries(source, archiveName, stop)) {
    CheckFreeSpace(gameDir_, list_.totalBytes(), list_.entries().size());
    CheckPlaces(gameDir_, list_.entries());
    ThrowIfStopped(stop);
    staging_ = std::make_unique<StagingFolder>(gameDir_);
    try {
        if (ExtractSevenZip(source, staging_->path(), stop, DecodeThreads()).unsupported)
            throw SevenZipUnsupported(archiveName + ": not for our reader");
    } catch (const ExtractError& e) {
        // Removing it here, not in a destructor, lets the message name a leftover.
        RemoveStaging(*staging_, e.what());
        throw;
    }
}

// Defaulted here because the unique_ptr needs the complete StagingFolder to delete it.
StagedArchive::~StagedArchive() = default;

void StagedArchive::Install(const std::atomic<bool>* stop) {
    Utf8ThreadLocale utf8;
    try {
        InstallStaged(staging_->path(), gameDir_, list_.entries(), stop);
    } catch (const ExtractError& e) {
        RemoveStaging(*staging_, e.what());
        throw;
    }
    RemoveStaging(*staging_, "");
}
