/*
 * Downloads one list into memory, trying again after stalls and passing errors. A single deadline,
 * set on entry, covers the tries and the waits between them, so retrying cannot stretch the call
 * much past maxSeconds. Each failure leaves as a NetworkError.
 */
#include "lists/list_fetch.h"

#include <chrono>
#include <thread>

#include "base/errors.h"
#include "download/http_transfer.h"
#include "download/retry_policy.h"

namespace {
using Clock = std::chrono::steady_clock;

// The stall rule of the lists: a list that sends nothing for this long is cut.
constexpr double kListStallSeconds = 15;

std::string TooLong(const std::string& url, std::size_t maxBytes) {
    return "Danh sách từ máy chủ cập nhật quá lớn (hơn " + std::to_string(maxBytes >> 10) +
           " KB): " + url;
}

std::string TooSlow(const std::string& url, double seconds) {
    // Adding 0.5 before the cut rounds to the nearest second: 29.6 is shown as 30.
    return "Máy chủ cập nhật trả lời quá chậm (hơn " +
           std::to_string(static_cast<long>(seconds + 0.5)) + " giây): " + url;
}
}  // namespace

std::string FetchList(const std::string& url, const std::string& userAgent,
                      const ListFetchOptions& options) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(options.maxSeconds));
    auto secondsLeft = [&] {
        return std::chrono::duration<double>(deadline - Clock::now()).count();
    };
    for (int attempt = 1;; ++attempt) {
        // Fresh for each try, so that what a broken try received is not put in front of the next
        // one's data.
        std::string body;
        bool tooLong = false;
        TransferSetup setup;
        setup.url = url;
        setup.userAgent = userAgent;
        setup.stallSeconds = kListStallSeconds;
        setup.totalSeconds = secondsLeft();
        if (setup.totalSeconds <= 0) throw NetworkError(TooSlow(url, options.maxSeconds));
        TransferCallbacks callbacks;
        callbacks.onBody = [&](const char* data, std::size_t size) {
            // Checked before appending, so the body never exceeds maxBytes. Returning false
            // refuses the block, and the flag lets the size error be told from other failures
            // below.
            if (body.size() + size > options.maxBytes) {
                tooLong = true;
                return false;
            }
            body.append(data, size);
            return true;
        };
        const TransferResult result = RunTransfer(setup, callbacks);
        if (tooLong) throw NetworkError(TooLong(url, options.maxBytes));
        // A timeout is put down to the overall deadline only when less than 0.1 seconds remain; an
        // earlier one is judged like other curl errors.
        const bool timedOut = result.end == TransferEnd::Failed &&
                              result.code == CURLE_OPERATION_TIMEDOUT && secondsLeft() < 0.1;
        if (timedOut) throw NetworkError(TooSlow(url, options.maxSeconds));

        bool transient = false;
        if (result.end == TransferEnd::Done) {
            if (!IsTransientStatus(result.head.status) || attempt >= options.maxTries) return body;
            transient = true;
        } else if (result.end == TransferEnd::Stalled) {
            transient = true;
        } else {
            transient = IsTransientCurlError(result.code);
        }
        if (!transient || attempt >= options.maxTries) throw NetworkError(result.errorText);
        const double wait = BackoffSeconds(attempt + 1) * options.timeScale;
        // A wait that would use up the remaining time is not begun: with 3 seconds left and a wait
        // of 4, the error comes at once.
        if (wait >= secondsLeft()) throw NetworkError(TooSlow(url, options.maxSeconds));
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
}
