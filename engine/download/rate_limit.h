// One download speed limit for the whole process. Every transfer (lists, archives, ranged reads,
// anything that goes through RunTransfer) draws the body bytes it receives from one token bucket,
// so that the total stays at the limit however many transfers run at once.
//
// A transfer takes what arrived, which may leave the bucket in debt; while it is in debt every
// transfer stops reading (curl's receive is paused, so the server is held back by TCP) until the
// debt is paid at the limit's rate. Over any long stretch the bytes received are the limit times
// the time, plus at most one bucket and one read per transfer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class TokenBucket {
public:
    using Clock = std::chrono::steady_clock;

    // `bytesPerSecond` 0: no limit (Take and Wait do nothing then).
    void SetRate(std::uint64_t bytesPerSecond, Clock::time_point now);
    std::uint64_t Rate() const { return rate_; }
    // Counts `bytes` received at `now`.
    void Take(std::size_t bytes, Clock::time_point now);
    // How long from `now` until the bucket is out of debt: zero when a transfer may read.
    Clock::duration Wait(Clock::time_point now);
    // The most the bucket holds: what a transfer may take at once after a quiet while.
    std::uint64_t Capacity() const;

private:
    void Refill(Clock::time_point now);

    std::uint64_t rate_ = 0;
    double tokens_ = 0;  // below zero: bytes taken ahead of the rate
    Clock::time_point last_{};
};

// Sets the limit of every transfer of the process, in bytes a second (0: none). Takes effect at
// once, also for the transfers running.
void SetDownloadRateLimit(std::uint64_t bytesPerSecond);
std::uint64_t DownloadRateLimit();

// For the transfers: count the body bytes that arrived; how long to hold off reading now; and
// the receive buffer to use (smaller under a low limit, so that reads come in even steps).
void CountReceivedBytes(std::size_t bytes);
std::chrono::steady_clock::duration ReceiveWait();
long ReceiveBufferSize();

// A rate as curl's --limit-rate reads it: bytes a second, or with a suffix K, M or G (1024
// based, either case; B for plain bytes), optionally with a fraction ("1.5M"). "0" means none.
// Nothing for anything else.
std::optional<std::uint64_t> ParseRate(const std::string& text);
