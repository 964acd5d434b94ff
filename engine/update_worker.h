// Runs the update flow on its own thread, one run at a time.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "update_flow.h"

class UpdateWorker {
public:
    UpdateWorker() = default;
    // Stops a run still going (cancelling its download) and waits for it: the flow only ever
    // queues calls to the windows, so it never waits for the thread that destroys this.
    ~UpdateWorker();
    UpdateWorker(const UpdateWorker&) = delete;
    UpdateWorker& operator=(const UpdateWorker&) = delete;

    // Starts a run, unless one is already going (then answers false and does nothing).
    // `finished` is called on the worker thread with the run's result.
    bool Start(UpdateContext ctx, std::function<void(FlowResult)> finished = {});
    bool Running() const { return running_.load(); }

private:
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
};
