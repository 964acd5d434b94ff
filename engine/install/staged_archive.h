// An archive read by our own 7z reader and written to a staging folder inside the game folder,
// waiting to be moved into place. The two halves may run on different threads and at different
// times: the staging while the archive still downloads, the install once its signature and
// every byte have been checked.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "install/entry_list_check.h"

namespace sevenzip {
class ByteSource;
}
class StagingFolder;

class StagedArchive {
public:
    // Reads the entry list from `source` and checks it (names, kinds, free space, every place
    // in the game folder), then decodes every entry into a fresh staging folder in `gameDir`,
    // each file's CRC checked. Throws SevenZipUnsupported, having written nothing, when the
    // archive uses what our reader does not decode; ExtractError (ExtractStopped for `stop`)
    // otherwise. `archiveName` names the archive in messages.
    StagedArchive(const sevenzip::ByteSource& source, const std::string& archiveName,
                  const std::filesystem::path& gameDir, const std::atomic<bool>* stop);
    // Removes the staging folder when Install() did not.
    ~StagedArchive();
    StagedArchive(const StagedArchive&) = delete;
    StagedArchive& operator=(const StagedArchive&) = delete;

    // Checks the staged entries and their places again and moves them into the game folder
    // (see InstallStaged), then removes the staging folder. Throws ExtractError.
    void Install(const std::atomic<bool>* stop);

private:
    std::filesystem::path gameDir_;
    EntryListCheck list_;
    std::unique_ptr<StagingFolder> staging_;
};

// The checked entry list (names, kinds, no clash) as our own reader indexes the archive. An
// index that our reader finds damaged is refused here (ExtractError): handed to another
// reader, it would be trusted for its sizes. Throws SevenZipUnsupported for what our reader
// does not decode.
EntryListCheck ListOwnEntries(const sevenzip::ByteSource& source, const std::string& archiveName,
                              const std::atomic<bool>* stop);

// Decoding threads: one per core, unless ZORV_DECODE_THREADS asks for another number (for
// measuring how decoding scales).
unsigned DecodeThreads();

// The staging folder goes; when something of it stays, the error says so after `what`.
void RemoveStaging(StagingFolder& staging, const std::string& what);
