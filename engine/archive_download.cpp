/*
 * Fetches one URL into a local file on the caller's thread, by driving a curl multi handle in a
 * loop. Curl hands each block to WriteBody, which passes it to a Sink that opens the file on the
 * first block and counts what was written. While the loop runs, the handle is registered in a
 * global slot, so another thread can set the cancel flag and then interrupt the wait. The slot
 * holds a single handle, that of the latest registration.
 */
#include "archive_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "errors.h"
#include "http_request.h"
#include "launcher_state.h"

namespace {

// Held during the wakeup call too, so the handle cannot be unregistered and freed while it is
// being woken.
std::mutex g_activeMutex;
CURLM* g_activeMulti = nullptr;

constexpr auto kProgressInterval = std::chrono::milliseconds(50);

struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// Makes `multi` the one a cancel wakes, for as long as this object lives.
class ActiveRegistration {
public:
    explicit ActiveRegistration(CURLM* multi) {
        std::lock_guard lock(g_activeMutex);
        g_activeMulti = multi;
    }
    ~ActiveRegistration() {
        std::lock_guard lock(g_activeMutex);
        g_activeMulti = nullptr;
    }
};

struct Sink {
    const std::filesystem::path* file = nullptr;
    CURL* easy = nullptr;
    const DownloadEvents* events = nullptr;
    int fd = -1;
    int writeErrno = 0;
    bool sizeSent = false;
    std::uint64_t done = 0;

    ~Sink() {
        if (fd >= 0) ::close(fd);
    }

    bool Open() {
        // O_NOFOLLOW makes the open fail when the file's own name is a symbolic link, instead of
        // truncating its target.
        fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) writeErrno = errno;
        return fd >= 0;
    }

    // The length is known only once the headers are in, hence the call from the first write. Curl
    // gives -1 for an unknown length, which is passed on as 0.
    void SendSize() {
        if (sizeSent) return;
        sizeSent = true;
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (events->onSize) events->onSize(length > 0 ? static_cast<std::uint64_t>(length) : 0);
    }

    bool Write(const char* data, std::size_t size) {
        if (fd < 0 && !Open()) return false;
        SendSize();
        while (size > 0) {
            // A write may take only part: if 10,000 of 16,384 bytes go through, the next pass
            // writes the other 6,384.
            const ssize_t n = ::write(fd, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write that returns 0 sets no errno, so a full disk is reported.
                writeErrno = n < 0 ? errno : ENOSPC;
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
            done += static_cast<std::uint64_t>(n);
        }
        return true;
    }

    // Closes the file; answers false (with the reason) when the last writes failed on close.
    bool Close() {
        if (fd < 0) return true;
        const int rc = ::close(fd);
        // Cleared even when the close failed, so the destructor does not close the descriptor
        // again.
        fd = -1;
        if (rc != 0) writeErrno = errno;
        return rc == 0;
    }
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    // Any count other than the one offered makes curl stop with CURLE_WRITE_ERROR; the reason
    // waits in writeErrno.
    return sink->Write(data, size * count) ? size * count : 0;
}

[[noreturn]] void ThrowFileError(const std::filesystem::path& file, int err) {
    throw FileError(file.filename().string() + ": " + std::strerror(err));
}

}  // namespace

void WakeActiveDownload() {
    std::lock_guard lock(g_activeMutex);
    if (g_activeMulti) curl_multi_wakeup(g_activeMulti);
}

void RequestCancel() {
    g_bCancel = 1;
    WakeActiveDownload();
}

DownloadResult DownloadToFile(const std::string& url, const std::filesystem::path& file,
                              const std::string& userAgent, const std::atomic<int>& cancel,
                              const DownloadEvents& events) {
    char errorBuffer[CURL_ERROR_SIZE];
    http::HeaderList headers;
    http::EasyHandle easy = http::MakeGet(url, userAgent, errorBuffer, headers);
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) throw NetworkError("cannot start an HTTP request");

    Sink sink;
    sink.file = &file;
    sink.easy = easy.get();
    sink.events = &events;
    curl_easy_setopt(easy.get(), CURLOPT_FAILONERROR, 1L);  // an error page is no archive
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &sink);
    curl_multi_add_handle(multi.get(), easy.get());

    // Declared after the multi handle and so destroyed before it: the slot is emptied before the
    // handle is freed.
    ActiveRegistration registration(multi.get());
    auto lastReport = std::chrono::steady_clock::now();
    std::uint64_t reported = 0;
    CURLcode result = CURLE_OK;
    bool finished = false;
    while (!finished) {
        if (cancel.load()) {
            curl_multi_remove_handle(multi.get(), easy.get());
            sink.Close();
            return DownloadResult::Cancelled;
        }
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi.get(), &running);
        if (mc != CURLM_OK) {
            curl_multi_remove_handle(multi.get(), easy.get());
            throw NetworkError(curl_multi_strerror(mc));
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                finished = true;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // Reports only when the count has changed, at most once per interval; the end of the
        // transfer skips the wait so the final count gets out.
        if (sink.done != reported && (finished || now - lastReport >= kProgressInterval)) {
            reported = sink.done;
            lastReport = now;
            if (events.onProgress) events.onProgress(sink.done);
        }
        // Returns on socket activity, a wakeup or after 50 ms. Curl remembers a wakeup sent before
        // the poll begins, so a cancel arriving just after the check above is not lost.
        if (!finished) curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }
    curl_multi_remove_handle(multi.get(), easy.get());

    // Must precede the general check, which would report a disk failure as a network error.
    if (result == CURLE_WRITE_ERROR && sink.writeErrno) ThrowFileError(file, sink.writeErrno);
    if (result != CURLE_OK) throw NetworkError(http::ErrorText(result, errorBuffer));
    if (sink.fd < 0 && !sink.Open()) ThrowFileError(file, sink.writeErrno);  // an empty body
    sink.SendSize();
    // Some file systems report a failed write only on close, so success is not claimed before it.
    if (!sink.Close()) ThrowFileError(file, sink.writeErrno);
    return DownloadResult::Complete;
}
