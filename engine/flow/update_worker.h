// Runs the update flow on its own thread, one run at a time.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "flow/update_flow.h"

// What the Close button's "Yes" does: sets g_bCancel and wakes the running download.
void RequestCancel();

class UpdateWorker {
public:
    UpdateWorker() = default;
    // Stops a run still going (cancelling its download) and waits for it: the flow only ever
    // queues calls to the windows, so it never waits for the thread that destroys this.
    ~UpdateWorker();
    UpdateWorker(const UpdateWorker&) = delete;
    UpdateWorker& operator=(const UpdateWorker&) = delete;

    // Starts a run, unless one is already going (then answers false and does nothing).
    // `finished` is called on the worker thread with the run's result, once the run has really
    // ended: nothing of it touches the windows or the game folder any more, and Start() accepts a
    // new run. It must not wait for the thread that calls Start() or destroys the worker.
    bool Start(UpdateContext ctx, std::function<void(FlowResult)> finished = {});

    // "Yes" to "Hủy bỏ cập nhật?": the whole run ends at its next safe point. The download stops
    // at once; an extraction under way either moves all of its files into place or none; no
    // later step starts and the client is not started. Play stays disabled until the run has
    // ended; then the worker enables it and calls `finished`. Does nothing when no run is going.
    void Cancel();

    bool Running() const { return running_.load(); }
    // The running run is to end (a cancel, or the window closing): a question it asks is moot.
    bool Stopping() const { return stop_.load(); }

    // The player pauses the run's downloads: the transfer stops at once, its bytes kept, and the
    // download waits until Resume() (or a cancel). A new run starts unpaused.
    void Pause();
    void Resume();
    bool Paused() const { return pause_.load(); }

private:
    class PlayGate;

    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> pause_{false};
    std::atomic<std::atomic<int>*> cancel_{nullptr};  // the running flow's download cancel flag
};
