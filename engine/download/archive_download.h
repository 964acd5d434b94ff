// Downloads one archive into a local file, surviving the real internet: a dropped connection, a
// stall or a busy server is tried again after a back-off, resuming from the bytes already on
// disk; a failing address gives way to the next one (a mirror). A cancel acts at once, during a
// transfer or a wait.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "download/byte_observer.h"
#include "download/retry_policy.h"

struct DownloadEvents {
    // The whole file's size as the server announced it (0 when it announced none); before the
    // first bytes, and again whenever the download starts over.
    std::function<void(std::uint64_t size)> onSize;
    // The bytes the file starts from: 0, or the kept part when a download resumes.
    std::function<void(std::uint64_t from)> onStart;
    // Bytes of the file so far (the kept part included); about every 50 ms, and at the end.
    std::function<void(std::uint64_t done)> onProgress;
    // A try failed and the next starts in `seconds` (try `nextTry` of `maxTries`); `busy` when
    // the server answered (a 5xx, 408 or 429) rather than the connection failing.
    std::function<void(double seconds, int nextTry, int maxTries, bool busy)> onRetryWait;
    // The archive is now fetched from address number `index` (counting from 0).
    std::function<void(std::size_t index)> onAddress;
    // The player paused the download with `done` bytes of the file kept; and resumed it.
    std::function<void(std::uint64_t done)> onPaused;
    std::function<void()> onResumed;
};

struct ArchiveDownload {
    std::vector<std::string> urls;  // the archive's addresses, tried in order
    std::filesystem::path file;     // the local file; its resume record lives beside it
    std::string userAgent;
    const std::atomic<int>* cancel = nullptr;
    const std::atomic<bool>* stop = nullptr;
    // The player's pause: while raised, the transfer ends (the partial file and its record stay,
    // as after a drop) and the download waits; lowered, it asks for the rest by Range. Raise or
    // lower it with WakeActiveDownload() after.
    const std::atomic<bool>* pause = nullptr;
    RetryPolicy retry;
    ByteObservers observers;  // see every byte of the file once, in order
    bool resume = true;       // false: a kept partial file is discarded
};

enum class DownloadResult { Complete, Cancelled };

struct DownloadOutcome {
    DownloadResult result = DownloadResult::Complete;
    bool resumed = false;       // some of the file came from a kept partial file
    std::uint64_t fetched = 0;  // body bytes received in this call
};

// There is not enough free space for the announced size; nothing was changed.
class NoSpaceError : public FileError {
public:
    NoSpaceError(const std::string& text, std::uint64_t needed, std::uint64_t available)
        : FileError(text), needed(needed), available(available) {}
    std::uint64_t needed;
    std::uint64_t available;
};

// Runs the download. Throws NetworkError (curl's text, or the HTTP status) once every address
// has failed, keeping the partial file and its record for a later resume; FileError when the
// file cannot be written (the partial file and its record are deleted then); NoSpaceError before
// anything is written when the disk is too small. After a cancel the partial file stays.
DownloadOutcome DownloadArchive(const ArchiveDownload& request, const DownloadEvents& events);

// One address, the default retries, no observers; answers Complete or Cancelled.
DownloadResult DownloadToFile(const std::string& url, const std::filesystem::path& file,
                              const std::string& userAgent, const std::atomic<int>& cancel,
                              const DownloadEvents& events);

// Wakes the running download, or its back-off or pause wait, so it looks at its flags now.
void WakeActiveDownload();
