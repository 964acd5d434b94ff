// How a cancel reaches a download at once: the running transfer's poll and a back-off wait
// both wake when WakeDownloads() is called.
#pragma once

#include <curl/curl.h>

#include <atomic>

// Makes `multi` the handle that WakeDownloads() wakes, for as long as this object lives.
class ActiveTransfer {
public:
    explicit ActiveTransfer(CURLM* multi);
    ~ActiveTransfer();
    ActiveTransfer(const ActiveTransfer&) = delete;
    ActiveTransfer& operator=(const ActiveTransfer&) = delete;

private:
    CURLM* multi_;
};

// Wakes the running transfer and any back-off wait, so they look at their flags now.
void WakeDownloads();

// The flags that end a download: the user's cancel, or the run's stop (either may be null).
struct StopFlags {
    const std::atomic<int>* cancel = nullptr;
    const std::atomic<bool>* stop = nullptr;
    bool Raised() const { return (cancel && cancel->load()) || (stop && stop->load()); }
};

// Waits `seconds`; answers false as soon as a flag is raised (woken by WakeDownloads()).
bool WaitUnlessStopped(double seconds, const StopFlags& flags);
