#include "download/archive_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "base/utf8_path.h"
#include "download/download_folder.h"
#include "download/http_transfer.h"
#include "download/resume_record.h"
#include "download/wakeup.h"

namespace {

// A try that took the file this many bytes further than it ever was is worth it: the next one
// starts at once and the count of failed tries starts again. (A server that ignores ranges and
// always cuts at the same place makes no such progress, and runs out of tries.)
constexpr std::uint64_t kProgressBytes = 64 << 10;

[[noreturn]] void ThrowFileError(const std::filesystem::path& file, int err) {
    throw FileError(Utf8FromPath(file.filename()) + ": " + std::strerror(err));
}

std::string StatusError(long status) {
    return "The requested URL returned error: " + std::to_string(status);
}

// Free bytes for an unprivileged writer in `folder`; nothing when the file system cannot say.
std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& folder) {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// The partial file on disk and the resume record beside it.
class PartialFile {
public:
    explicit PartialFile(std::filesystem::path path)
        : path_(std::move(path)), record_(ResumeRecordPath(path_)) {}
    ~PartialFile() { Close(); }

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& recordPath() const { return record_; }

    // The size of a regular file there; nothing for none (or for anything else).
    std::optional<std::uint64_t> ExistingSize() const {
        struct stat st {};
        if (::lstat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        return static_cast<std::uint64_t>(st.st_size);
    }

    // Opens for writing at `from` (0 empties the file). Answers 0 or the errno.
    int Open(std::uint64_t from) {
        Close();
        int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
        if (from == 0) flags |= O_TRUNC;
        fd_ = ::open(path_.c_str(), flags, 0600);
        if (fd_ < 0) return errno;
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return errno;
        if (!S_ISREG(st.st_mode)) return EINVAL;
        if (static_cast<std::uint64_t>(st.st_size) != from && ::ftruncate(fd_, from) != 0)
            return errno;
        if (::lseek(fd_, static_cast<off_t>(from), SEEK_SET) < 0) return errno;
        return 0;
    }

    // Answers 0 or the errno.
    int Write(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n < 0 ? errno : ENOSPC;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return 0;
    }

    // Reads back bytes [from, to) for the observers. Answers 0 or the errno.
    int Replay(std::uint64_t from, std::uint64_t to, const ByteObservers& observers) {
        if (observers.empty() || from >= to) return 0;
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return errno;
        std::vector<char> buffer(1 << 20);
        int err = 0;
        while (from < to) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - from));
            const ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(from));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                err = n < 0 ? errno : EIO;
                break;
            }
            for (ByteObserver* o : observers) o->Bytes(buffer.data(), static_cast<std::size_t>(n));
            from += static_cast<std::uint64_t>(n);
        }
        ::close(fd);
        return err;
    }

    // Answers 0 or the errno of a write that failed on close.
    int Close() {
        if (fd_ < 0) return 0;
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

    void RemoveRecord() { ::unlink(record_.c_str()); }
    void Remove() {
        Close();
        ::unlink(path_.c_str());
        RemoveRecord();
    }

private:
    std::filesystem::path path_;
    std::filesystem::path record_;
    int fd_ = -1;
};

// What one try found out, beyond what the transfer itself reports.
struct TryState {
    bool decided = false;   // the answer's body is being written
    bool mismatch = false;  // a range answer that does not continue the kept part
    int diskErrno = 0;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> noSpace;  // needed, available
    std::optional<std::uint64_t> total;
    std::uint64_t written = 0;
};

class Downloader {
public:
    Downloader(const ArchiveDownload& request, const DownloadEvents& events)
        : request_(request), events_(events), partial_(request.file) {}

    DownloadOutcome Run() {
        TakeKeptPart();
        const RetryPolicy& retry = request_.retry;
        std::string lastError = "no address to download from";
        for (std::size_t index = 0; index < request_.urls.size(); ++index) {
            const std::string& url = request_.urls[index];
            if (index > 0 && events_.onAddress) events_.onAddress(index);
            int failures = 0;  // failed tries in a row on this address
            for (;;) {
                if (Flags().Raised()) return Cancelled();
                if (Flags().Paused() && !WaitOutPause()) return Cancelled();
                TryState state;
                const TransferResult result = Try(url, state);
                outcome_.fetched += state.written;
                if (state.diskErrno) {
                    partial_.Remove();
                    ThrowFileError(partial_.path(), state.diskErrno);
                }
                if (state.noSpace)
                    throw NoSpaceError(Utf8FromPath(partial_.path().filename()),
                                       state.noSpace->first, state.noSpace->second);
                if (result.end == TransferEnd::Cancelled) return Cancelled();
                if (result.end == TransferEnd::Paused) {
                    partial_.Close();  // kept with its record; the next try asks for the rest
                    continue;
                }
                const long status = result.head.status;

                // The server's answer does not continue what is kept: start over from zero.
                if (state.mismatch || (status == 416 && keptBytes_ > 0)) {
                    if (status == 416 && ++rangeRefusals_ > 1) throw NetworkError(StatusError(416));
                    DiscardKeptPart();
                    continue;
                }

                bool transient = false;
                bool busy = false;  // the server answered, asking for patience
                std::optional<double> retryAfter;
                if (result.end == TransferEnd::Done && state.decided) {
                    const int closeErr = partial_.Close();
                    if (closeErr) {
                        partial_.Remove();
                        ThrowFileError(partial_.path(), closeErr);
                    }
                    if (!state.total || keptBytes_ == *state.total) return Complete();
                    lastError = "Transfer closed with " +
                                std::to_string(*state.total - keptBytes_) +
                                " bytes remaining to read";
                    transient = true;
                } else if (result.headSeen && status >= 300) {
                    lastError = StatusError(status);
                    if (status == 404) break;  // the next address may have it
                    if (!IsTransientStatus(status)) throw NetworkError(lastError);
                    transient = true;
                    busy = true;
                    if (!result.head.retryAfter.empty())
                        retryAfter = ParseRetryAfter(result.head.retryAfter);
                } else if (result.end == TransferEnd::Stalled) {
                    lastError = result.errorText;
                    transient = true;
                } else {
                    lastError = result.errorText.empty() ? "HTTP request failed" : result.errorText;
                    transient =
                        result.end == TransferEnd::Failed && IsTransientCurlError(result.code);
                    if (!transient && result.end == TransferEnd::Failed && result.code == CURLE_OK)
                        transient = true;
                }
                partial_.Close();
                if (!transient || retry.maxTries <= 1) break;

                // A try that took the file further than ever before is no failure: go on at once.
                const bool progressed = keptBytes_ >= highWater_ + kProgressBytes;
                highWater_ = std::max(highWater_, keptBytes_);
                if (progressed && !retryAfter) {
                    failures = 0;
                    continue;
                }
                if (++failures >= retry.maxTries) break;
                double wait = BackoffSeconds(failures + 1);
                if (retryAfter) {
                    if (*retryAfter > retry.maxRetryAfterSeconds) break;
                    wait = *retryAfter;
                }
                if (events_.onRetryWait)
                    events_.onRetryWait(wait, failures + 1, retry.maxTries, busy);
                if (!WaitUnlessStopped(wait * retry.timeScale, Flags())) return Cancelled();
            }
        }
        throw NetworkError(lastError);
    }

private:
    StopFlags Flags() const { return StopFlags{request_.cancel, request_.stop, request_.pause}; }

    // Waits while the player has the download paused; false when it was cancelled meanwhile.
    bool WaitOutPause() {
        if (events_.onPaused) events_.onPaused(keptBytes_);
        if (!WaitWhilePaused(Flags())) return false;
        if (events_.onResumed) events_.onResumed();
        return true;
    }

    // Keeps a partial file only with a record that names one of this archive's addresses.
    void TakeKeptPart() {
        const auto size = partial_.ExistingSize();
        if (request_.resume && size && *size > 0) {
            kept_ = ReadResumeRecord(partial_.recordPath());
            const bool ours = kept_ && std::find(request_.urls.begin(), request_.urls.end(),
                                                 kept_->url) != request_.urls.end();
            if (ours && *size <= kept_->size) {
                keptBytes_ = *size;
                highWater_ = keptBytes_;
                return;
            }
        }
        kept_.reset();
        if (size || ::access(partial_.recordPath().c_str(), F_OK) == 0) partial_.Remove();
    }

    void DiscardKeptPart() {
        partial_.Remove();
        kept_.reset();
        keptBytes_ = 0;
    }

    TransferResult Try(const std::string& url, TryState& state) {
        const std::uint64_t from = keptBytes_;
        TransferSetup setup;
        setup.url = url;
        setup.userAgent = request_.userAgent;
        setup.flags = Flags();
        setup.stallSeconds = request_.retry.stallSeconds;
        if (from > 0 && kept_) {
            setup.rangeFrom = from;
            // A validator says something only to the server that gave it.
            if (kept_->url == url) setup.ifRange = kept_->Validator();
        }
        std::uint64_t reported = ~std::uint64_t{0};
        TransferCallbacks callbacks;
        callbacks.onHead = [&](const ResponseHead& head) { return Decide(url, head, from, state); };
        callbacks.onBody = [&](const char* data, std::size_t size) {
            if (const int err = partial_.Write(data, size)) {
                state.diskErrno = err;
                return false;
            }
            for (ByteObserver* o : request_.observers) o->Bytes(data, size);
            state.written += size;
            keptBytes_ += size;
            fedUpTo_ = keptBytes_;
            return true;
        };
        callbacks.onTick = [&] {
            if (!state.decided || keptBytes_ == reported) return;
            reported = keptBytes_;
            if (events_.onProgress) events_.onProgress(keptBytes_);
        };
        return RunTransfer(setup, callbacks);
    }

    // The head of an answer: append, start over, or stop.
    bool Decide(const std::string& url, const ResponseHead& head, std::uint64_t from,
                TryState& state) {
        std::uint64_t start = 0;
        if (head.status == 206 && from > 0) {
            std::uint64_t first = 0, last = 0;
            std::optional<std::uint64_t> total;
            if (!ParseContentRange(head.contentRange, first, last, total) || first != from ||
                !total || *total != kept_->size) {
                state.mismatch = true;
                return false;
            }
            start = from;
            state.total = total;
        } else if (head.status >= 200 && head.status < 300 && head.status != 206) {
            // The whole file: the server ignored the range, or the file changed.
            if (head.contentLength) state.total = head.contentLength;
        } else if (head.status == 206) {
            state.mismatch = true;  // a range nobody asked for
            return false;
        } else {
            return false;  // an error status: its body is of no use
        }

        if (state.total) {
            const std::uint64_t needed = *state.total - start;
            const auto available = FreeBytes(partial_.path().parent_path());
            // A restart frees what the kept part holds.
            const std::uint64_t freed = start == 0 ? keptBytes_ : 0;
            if (available && needed > *available + freed) {
                state.noSpace = std::make_pair(needed, *available + freed);
                return false;
            }
        }
        if (start == 0 && fedUpTo_ > 0) {
            for (ByteObserver* o : request_.observers) o->Restart();
            fedUpTo_ = 0;
        }
        if (const int err = partial_.Open(start)) {
            state.diskErrno = err;
            return false;
        }
        if (const int err = partial_.Replay(fedUpTo_, start, request_.observers)) {
            state.diskErrno = err;
            return false;
        }
        fedUpTo_ = start;
        keptBytes_ = start;
        if (start > 0) outcome_.resumed = true;

        if (state.total) {
            ResumeRecord record{url, *state.total, head.etag, head.lastModified};
            if (start > 0 && kept_ && kept_->url != url) {
                // Resumed from another address: what is kept still holds for the first one.
                record = *kept_;
            }
            kept_ = record;
            if (!WriteResumeRecord(partial_.recordPath(), record)) partial_.RemoveRecord();
        } else {
            kept_.reset();
            partial_.RemoveRecord();  // no size: nothing to resume by
        }
        state.decided = true;
        if (events_.onSize) events_.onSize(state.total.value_or(0));
        if (events_.onStart) events_.onStart(start);
        return true;
    }

    DownloadOutcome Complete() {
        partial_.RemoveRecord();
        if (events_.onProgress) events_.onProgress(keptBytes_);
        outcome_.result = DownloadResult::Complete;
        return outcome_;
    }

    DownloadOutcome Cancelled() {
        partial_.Close();
        outcome_.result = DownloadResult::Cancelled;
        return outcome_;
    }

    const ArchiveDownload& request_;
    const DownloadEvents& events_;
    PartialFile partial_;
    std::optional<ResumeRecord> kept_;
    std::uint64_t keptBytes_ = 0;  // bytes of the file on disk
    std::uint64_t fedUpTo_ = 0;    // bytes the observers have seen
    std::uint64_t highWater_ = 0;  // the furthest the file has come
    int rangeRefusals_ = 0;
    DownloadOutcome outcome_;
};

}  // namespace

DownloadOutcome DownloadArchive(const ArchiveDownload& request, const DownloadEvents& events) {
    return Downloader(request, events).Run();
}

DownloadResult DownloadToFile(const std::string& url, const std::filesystem::path& file,
                              const std::string& userAgent, const std::atomic<int>& cancel,
                              const DownloadEvents& events) {
    ArchiveDownload request;
    request.urls = {url};
    request.file = file;
    request.userAgent = userAgent;
    request.cancel = &cancel;
    return DownloadArchive(request, events).result;
}

void WakeActiveDownload() {
    WakeDownloads();
}
