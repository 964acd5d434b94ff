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

// The flags that end a download: the user's cancel, or the run's stop (either may be null); and
// the player's pause (may be null: only a transfer given one ever ends paused). Whoever raises or
// lowers one calls WakeDownloads().
struct StopFlags {
    const std::atomic<int>* cancel = nullptr;
    const std::atomic<bool>* stop = nullptr;
    const std::atomic<bool>* pause = nullptr;
    bool Raised() const { return (cancel && cancel->load()) || (stop && stop->load()); }
    bool Paused() const { return pause && pause->load(); }
};

// Waits `seconds`; answers false as soon as a flag is raised (woken by WakeDownloads()). A pause
// ends the wait early too (answering true): the caller looks at it next.
bool WaitUnlessStopped(double seconds, const StopFlags& flags);

// Waits while paused; answers false as soon as a stop or cancel flag is raised, true once resumed.
bool WaitWhilePaused(const StopFlags& flags);
