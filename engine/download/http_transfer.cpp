/*
 * Runs one GET to its end on the calling thread, by driving a libcurl multi handle in a loop. The
 * loop checks the stop flags, lets curl move data, ticks, applies the speed limit and then the
 * stall limit, and polls for at most 50 ms. Within curl, OnHeader gathers the answer's head and
 * OnBody passes the head on before the first bytes; both reach the loop through one State on
 * RunTransfer's stack. OnBody and the loop share the held mark, which says that receiving is
 * paused. RunTransfer finally turns curl's code and the refused mark into a TransferEnd.
 */
#include "download/http_transfer.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>

#include "download/http_request.h"
#include "download/rate_limit.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr auto kTickInterval = std::chrono::milliseconds(50);

struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

// The multi handle of this thread's transfers. Its connection cache outlives each transfer, so
// the next request to the same server goes out on the connection the last one left open (HTTP/1.1
// keep-alive) instead of a new one. A transfer started while one runs on the same thread (from
// one of its callbacks) gets a multi handle of its own.
class ThreadMulti {
public:
    // The first user on a thread borrows the kept handle and marks it busy; a nested one finds the
    // mark set and creates its own. multi_ can still end up null when curl gives no handle, which
    // RunTransfer checks.
    ThreadMulti() {
        thread_local MultiHandle kept;
        thread_local bool busy = false;
        if (!busy) {
            if (!kept) kept.reset(curl_multi_init());
            if (kept) {
                busy = true;
                busy_ = &busy;
                multi_ = kept.get();
                return;
            }
        }
        own_.reset(curl_multi_init());
        multi_ = own_.get();
    }
    ~ThreadMulti() {
        // Only the borrower holds busy_, so the end of a nested transfer does not release the kept
        // handle while the outer one still uses it.
        if (busy_) *busy_ = false;
    }
    ThreadMulti(const ThreadMulti&) = delete;
    ThreadMulti& operator=(const ThreadMulti&) = delete;

    CURLM* get() const { return multi_; }

private:
    CURLM* multi_ = nullptr;
    MultiHandle own_;
    bool* busy_ = nullptr;
};

struct State {
    CURL* easy = nullptr;
    const TransferCallbacks* callbacks = nullptr;
    TransferResult* result = nullptr;
    Clock::time_point lastByte;
    bool refused = false;
    bool held = false;  // receiving paused while the speed limit's bucket is in debt

    // Runs the head callback at most once. headSeen is set before the call, and both OnBody and
    // the end of RunTransfer come here, so an answer without a body still gets its head delivered.
    bool DeliverHead() {
        if (result->headSeen) return true;
        result->headSeen = true;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result->head.status);
        if (callbacks->onHead && !callbacks->onHead(result->head)) refused = true;
        return !refused;
    }
};

std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<State*>(user);
    const std::string line(data, size * count);
    state->lastByte = Clock::now();
    ResponseHead& head = state->result->head;
    if (line.rfind("HTTP/", 0) == 0) {
        head = ResponseHead{};  // a new answer (after a redirect or a 100): forget the last
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) return size * count;
    const std::string name = line.substr(0, colon);
    const std::string value = Trim(line.substr(colon + 1));
    auto is = [&](const char* n) { return strcasecmp(name.c_str(), n) == 0; };
    if (is("Content-Length")) {
        std::uint64_t length = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), length);
        if (r.ec == std::errc() && r.ptr == value.data() + value.size())
            head.contentLength = length;
    } else if (is("ETag")) {
        head.etag = value;
    } else if (is("Last-Modified")) {
        head.lastModified = value;
    } else if (is("Retry-After")) {
        head.retryAfter = value;
    } else if (is("Content-Range")) {
        head.contentRange = value;
    } else if (is("Cache-Control")) {
        head.cacheControl += (head.cacheControl.empty() ? "" : ", ") + value;
    }
    return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<State*>(user);
    state->lastByte = Clock::now();
    // The speed limit: in debt, curl keeps these bytes and reads nothing more (it would go on
    // reading what the socket holds) until the loop lets it go on.
    if (ReceiveWait() > Clock::duration::zero()) {
        // Tells the loop that curl is already paused. The bytes are not counted here, because curl
        // hands the same ones over again after the pause and they would be charged twice.
        state->held = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    const std::size_t n = size * count;
    CountReceivedBytes(n);
    if (!state->DeliverHead()) return 0;
    if (state->callbacks->onBody && !state->callbacks->onBody(data, n)) {
        state->refused = true;
        return 0;
    }
    state->result->bodyBytes += n;
    return n;
}

}  // namespace

// Reads "bytes 100-199/500" as first 100, last 199 and total 500; with "*" in place of 500 the
// total is unset. A last byte below the first, or not below the total (100-199/199), is rejected.
// On false, first and last may already have been overwritten.
bool ParseContentRange(const std::string& value, std::uint64_t& first, std::uint64_t& last,
                       std::optional<std::uint64_t>& total) {
    const std::string prefix = "bytes ";
    if (value.size() < prefix.size() || strncasecmp(value.c_str(), prefix.c_str(), 6) != 0)
        return false;
    const char* p = value.data() + prefix.size();
    const char* end = value.data() + value.size();
    auto r = std::from_chars(p, end, first);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '-') return false;
    r = std::from_chars(r.ptr + 1, end, last);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '/' || last < first) return false;
    p = r.ptr + 1;
    if (end - p == 1 && *p == '*') {
        total.reset();
        return true;
    }
    std::uint64_t whole = 0;
    r = std::from_chars(p, end, whole);
    if (r.ec != std::errc() || r.ptr != end || last >= whole) return false;
    total = whole;
    return true;
}

TransferResult RunTransfer(const TransferSetup& setup, const TransferCallbacks& callbacks) {
    TransferResult result;
    char errorBuffer[CURL_ERROR_SIZE];
    http::HeaderList headers;
    http::EasyHandle easy =
        http::MakeGet(setup.url, setup.userAgent, errorBuffer, headers, setup.cache);
    ThreadMulti multi;
    if (!easy || !multi.get()) {
        result.errorText = "cannot start an HTTP request";
        return result;
    }
    CURL* h = easy.get();
    State state;
    state.easy = h;
    state.callbacks = &callbacks;
    state.result = &result;

    std::string range;
    // A start of 100 gives "100-", everything from there on, and an end of 199 gives "100-199".
    // Without a start, rangeTo and ifRange have no effect.
    if (setup.rangeFrom) {
        range = std::to_string(*setup.rangeFrom) + "-";
        if (setup.rangeTo) range += std::to_string(*setup.rangeTo);
        curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
        if (!setup.ifRange.empty()) {
            const std::string line = "If-Range: " + setup.ifRange;
            headers.reset(curl_slist_append(headers.release(), line.c_str()));
            // Needed again because the list may have been empty until now (CachePolicy::Allow adds
            // no headers), and then curl holds a null head.
            curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        }
    }
    // The stall is judged here, by its own clock, so that it does not depend on curl's
    // low-speed window.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 0L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 0L);
    if (setup.totalSeconds > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(setup.totalSeconds * 1000));
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, ReceiveBufferSize());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    curl_multi_add_handle(multi.get(), h);

    ActiveTransfer active(multi.get());
    const auto stall = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(setup.stallSeconds));
    state.lastByte = Clock::now();
    auto lastTick = state.lastByte;
    bool finished = false;
    CURLcode code = CURLE_OK;
    while (!finished) {
        // Cancel is tested before pause, so it wins when both are raised.
        if (setup.flags.Raised()) {
            result.end = TransferEnd::Cancelled;
            break;
        }
        if (setup.flags.Paused()) {
            result.end = TransferEnd::Paused;
            break;
        }
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi.get(), &running);
        if (mc != CURLM_OK) {
            result.errorText = curl_multi_strerror(mc);
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                code = msg->data.result;
                finished = true;
            }
        }
        const auto now = Clock::now();
        if (callbacks.onTick && (finished || now - lastTick >= kTickInterval)) {
            lastTick = now;
            callbacks.onTick();
        }
        if (finished) break;
        // The speed limit: no reading while the shared bucket is in debt. The time held counts
        // for no stall.
        const Clock::duration wait = ReceiveWait();
        if (wait > Clock::duration::zero()) {
            if (!state.held) curl_easy_pause(h, CURLPAUSE_RECV);
            state.held = true;
            state.lastByte = now;
        } else if (state.held) {
            // Cleared before the call below, since curl may run OnBody inside it and OnBody may
            // set the mark again; clearing it afterwards would lose that.
            state.held = false;
            state.lastByte = now;
            curl_easy_pause(h, CURLPAUSE_CONT);  // hands over the kept bytes (or holds again)
            continue;
        }
        if (setup.stallSeconds > 0 && now - state.lastByte >= stall) {
            result.end = TransferEnd::Stalled;
            result.errorText = "No data received for " +
                               std::to_string(static_cast<long>(setup.stallSeconds + 0.5)) +
                               " seconds";
            break;
        }
        int timeoutMs = 50;
        // When held, sleep until the debt is paid, rounded up so as not to wake too soon: 12.3 ms
        // becomes 13. A wait of 200 ms is cut to 50 so that the flags are still looked at.
        if (state.held)
            timeoutMs = static_cast<int>(std::clamp<long long>(
                std::chrono::ceil<std::chrono::milliseconds>(wait).count(), 1, 50));
        curl_multi_poll(multi.get(), nullptr, 0, timeoutMs, nullptr);
    }
    // Each way out of the loop comes through here. The kept multi handle outlives this call while
    // the easy handle is freed on return, so the easy handle must be taken out first.
    curl_multi_remove_handle(multi.get(), h);
    // An early break has set its own end, except after a multi error, which leaves the default
    // Failed.
    if (!finished) return result;

    result.code = code;
    // Tested before the code, because a refusing callback makes OnBody return 0 and curl then
    // reports a write error.
    if (state.refused) {
        result.end = TransferEnd::Refused;
    } else if (code != CURLE_OK) {
        result.end = TransferEnd::Failed;
        result.errorText = http::ErrorText(code, errorBuffer);
    } else {
        // An answer without a body never reached OnBody, so its head is delivered here and can
        // still be refused.
        if (!state.DeliverHead()) {
            result.end = TransferEnd::Refused;
        } else {
            result.end = TransferEnd::Done;
        }
    }
    return result;
}
