#include "update_worker.h"

#include "archive_download.h"

UpdateWorker::~UpdateWorker() {
    stop_ = true;
    if (running_) RequestCancel();
    if (thread_.joinable()) thread_.join();
}

bool UpdateWorker::Start(UpdateContext ctx, std::function<void(FlowResult)> finished) {
    if (running_.exchange(true)) return false;
    if (thread_.joinable()) thread_.join();  // the previous run has ended: reap its thread
    ctx.stop = &stop_;
    thread_ = std::thread([this, ctx = std::move(ctx), finished = std::move(finished)] {
        const FlowResult result = UpdateThreadProc(ctx);
        // Once the client has started the launcher is ending: no second run in the meantime.
        if (result != FlowResult::Launched) running_ = false;
        if (finished) finished(result);
    });
    return true;
}
