// Downloads one archive into a local file over libcurl's multi interface, so that a cancel
// acts at once, even while the server sends nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

struct DownloadEvents {
    // The size the server announced (0 when it announced none); once, before the first bytes.
    std::function<void(std::uint64_t size)> onSize;
    // Bytes written so far; at most about every 50 ms, and once at the end.
    std::function<void(std::uint64_t done)> onProgress;
};

enum class DownloadResult { Complete, Cancelled };

// GET of `url` into `file` (created or truncated when the answer's body starts; an HTTP status of
// 400 or more, a refused or dropped connection, a stall or a short body throw NetworkError with
// curl's text; a file that cannot be written throws FileError). `cancel` set to non-zero ends
// the transfer: what was written stays on disk.
DownloadResult DownloadToFile(const std::string& url, const std::filesystem::path& file,
                              const std::string& userAgent, const std::atomic<int>& cancel,
                              const DownloadEvents& events);

// Wakes the running download so it looks at its cancel flag now.
void WakeActiveDownload();

// What the Close button's "Yes" does: sets g_bCancel and wakes the running download.
void RequestCancel();
