#include "download/wakeup.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {
std::mutex g_mutex;
std::condition_variable g_woken;
std::vector<CURLM*> g_active;
unsigned long g_generation = 0;
}  // namespace

ActiveTransfer::ActiveTransfer(CURLM* multi) : multi_(multi) {
    std::lock_guard lock(g_mutex);
    g_active.push_back(multi_);
}

ActiveTransfer::~ActiveTransfer() {
    std::lock_guard lock(g_mutex);
    std::erase(g_active, multi_);
}

void WakeDownloads() {
    std::lock_guard lock(g_mutex);
    ++g_generation;
    for (CURLM* multi : g_active) curl_multi_wakeup(multi);
    g_woken.notify_all();
}

bool WaitUnlessStopped(double seconds, const StopFlags& flags) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    std::unique_lock lock(g_mutex);
    while (!flags.Raised() && !flags.Paused()) {
        // A flag raised without a wake is still seen within 50 ms.
        const auto slice =
            std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
        const unsigned long generation = g_generation;
        g_woken.wait_until(lock, slice, [&] { return g_generation != generation; });
        if (std::chrono::steady_clock::now() >= until) break;
    }
    return !flags.Raised();
}

bool WaitWhilePaused(const StopFlags& flags) {
    std::unique_lock lock(g_mutex);
    while (flags.Paused() && !flags.Raised()) {
        // A flag changed without a wake is still seen within 50 ms.
        const unsigned long generation = g_generation;
        g_woken.wait_for(lock, std::chrono::milliseconds(50),
                         [&] { return g_generation != generation; });
    }
    return !flags.Raised();
}
