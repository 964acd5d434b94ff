/*
 * Keeps the process to one download rate with a token bucket that may go into debt. Transfers
 * report received bytes through CountReceivedBytes and ask ReceiveWait how long to hold off; both
 * go to the one g_bucket under g_mutex. g_rate repeats the bucket's rate so that an unlimited
 * process skips the lock. TokenBucket takes the time as an argument and has no lock itself, so
 * callers that share one must provide it.
 */
#include "download/rate_limit.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {
using Clock = TokenBucket::Clock;

constexpr std::uint64_t kMinCapacity = 16 << 10;
constexpr long kMinBuffer = 16 << 10;
constexpr long kMaxBuffer = 1 << 20;  // the buffer of an unlimited transfer

std::mutex g_mutex;
TokenBucket g_bucket;                  // under g_mutex
std::atomic<std::uint64_t> g_rate{0};  // the bucket's rate, read without the lock
}  // namespace

// An eighth of a second's worth, but at least 16 KiB: 800000 bytes a second give 100000, while
// 80000 would give 10000 and is raised to 16384.
std::uint64_t TokenBucket::Capacity() const {
    return std::max<std::uint64_t>(rate_ / 8, kMinCapacity);
}

void TokenBucket::Refill(Clock::time_point now) {
    // A time that is not later than the last one earns nothing, so a negative span cannot take
    // tokens away.
    if (now > last_) {
        const double seconds = std::chrono::duration<double>(now - last_).count();
        tokens_ = std::min(tokens_ + seconds * static_cast<double>(rate_),
                           static_cast<double>(Capacity()));
        last_ = now;
    }
}

void TokenBucket::SetRate(std::uint64_t bytesPerSecond, Clock::time_point now) {
    if (rate_ == 0) {
        // A new limit starts with an empty bucket: no burst of what was never limited.
        tokens_ = 0;
        last_ = now;
    } else {
        Refill(now);  // what the old rate earned until now
    }
    rate_ = bytesPerSecond;
    if (rate_ == 0) tokens_ = 0;
    // A lower rate has a smaller bucket, so savings above its capacity are cut; debt stays unless
    // the limit is lifted.
    tokens_ = std::min(tokens_, static_cast<double>(Capacity()));
}

void TokenBucket::Take(std::size_t bytes, Clock::time_point now) {
    if (rate_ == 0) return;
    Refill(now);
    tokens_ -= static_cast<double>(bytes);
}

Clock::duration TokenBucket::Wait(Clock::time_point now) {
    if (rate_ == 0) return Clock::duration::zero();
    Refill(now);
    if (tokens_ >= 0) return Clock::duration::zero();
    // 500 bytes of debt at 1000 bytes a second give half a second.
    const auto wait = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(-tokens_ / static_cast<double>(rate_)));
    // The cast drops fractions of a tick; at least one tick is answered, because zero would tell
    // the caller that the debt is paid.
    return std::max(wait, Clock::duration(1));
}

void SetDownloadRateLimit(std::uint64_t bytesPerSecond) {
    std::lock_guard lock(g_mutex);
    g_bucket.SetRate(bytesPerSecond, Clock::now());
    g_rate = bytesPerSecond;
}

std::uint64_t DownloadRateLimit() {
    return g_rate.load();
}

void CountReceivedBytes(std::size_t bytes) {
    if (g_rate.load(std::memory_order_relaxed) == 0) return;
    std::lock_guard lock(g_mutex);
    g_bucket.Take(bytes, Clock::now());
}

Clock::duration ReceiveWait() {
    if (g_rate.load(std::memory_order_relaxed) == 0) return Clock::duration::zero();
    std::lock_guard lock(g_mutex);
    return g_bucket.Wait(Clock::now());
}

long ReceiveBufferSize() {
    const std::uint64_t rate = g_rate.load();
    if (rate == 0) return kMaxBuffer;
    // About eight reads a second at the limit.
    return static_cast<long>(
        std::clamp<std::uint64_t>(rate / 8, static_cast<std::uint64_t>(kMinBuffer), kMaxBuffer));
}

// "1.5M" gives whole 1, fraction 0.5 and unit 1048576, so 1048576 + 524288 = 1572864. Without a
// suffix the unit is 1 and the fraction is dropped: "1.5" gives 1.
std::optional<std::uint64_t> ParseRate(const std::string& text) {
    std::size_t i = 0;
    std::uint64_t whole = 0;
    const std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Stops before whole * 10 plus a digit can overflow.
        if (whole > (UINT64_MAX - 9) / 10) return std::nullopt;
        whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
        ++i;
    }
    if (i == digitsStart) return std::nullopt;
    double fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 0.1;
        const std::size_t fractionStart = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            fraction += (text[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == fractionStart) return std::nullopt;
    }
    std::uint64_t unit = 1;
    if (i < text.size()) {
        switch (text[i]) {
            case 'b':
            case 'B':
                unit = 1;
                break;
            case 'k':
            case 'K':
                unit = 1ull << 10;
                break;
            case 'm':
            case 'M':
                unit = 1ull << 20;
                break;
            case 'g':
            case 'G':
                unit = 1ull << 30;
                break;
            default:
                return std::nullopt;
        }
        ++i;
    }
    if (i != text.size()) return std::nullopt;
    // Keeps whole * unit within half of the 64-bit range, so that adding the fraction's share
    // cannot overflow.
    if (whole > UINT64_MAX / unit / 2) return std::nullopt;  // far beyond any line
    return whole * unit + static_cast<std::uint64_t>(fraction * static_cast<double>(unit));
}
