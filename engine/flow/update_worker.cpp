#include "flow/update_worker.h"

#include "download/archive_download.h"
#include "lists/launcher_state.h"

// The windows as the running flow sees them: once the run is to end, a step that stops does not
// enable Play; the worker does, when the run is really over.
class UpdateWorker::PlayGate : public UpdateUi {
public:
    PlayGate(UpdateUi& ui, const std::atomic<bool>& stop) : ui_(ui), stop_(stop) {}
    void SetStatusText(const std::string& utf8) override { ui_.SetStatusText(utf8); }
    void SetFailureText(const std::string& sentence, const std::string& detail) override {
        ui_.SetFailureText(sentence, detail);
    }
    void SetProgressRange(int upper) override { ui_.SetProgressRange(upper); }
    void SetProgressPos(int pos) override { ui_.SetProgressPos(pos); }
    void SetPlayEnabled(bool enabled) override {
        if (!enabled || !stop_.load()) ui_.SetPlayEnabled(enabled);
    }
    void SetCloseCaption(const std::string& utf8) override { ui_.SetCloseCaption(utf8); }
    void ShowMessage(const std::string& utf8) override { ui_.ShowMessage(utf8); }
    void ClientStarted() override { ui_.ClientStarted(); }

private:
    UpdateUi& ui_;
    const std::atomic<bool>& stop_;
};

void RequestCancel() {
    g_bCancel = 1;
    WakeActiveDownload();
}

UpdateWorker::~UpdateWorker() {
    Cancel();
    if (thread_.joinable()) thread_.join();
}

void UpdateWorker::Cancel() {
    if (!running_) return;
    // The stop flag first: the flow clears the download's cancel flag before each step and then
    // looks at the stop flag, so a cancel that lands in between is never lost.
    stop_ = true;
    if (std::atomic<int>* cancel = cancel_.load()) *cancel = 1;
    RequestCancel();
}

void UpdateWorker::Pause() {
    pause_ = true;
    WakeActiveDownload();
}

void UpdateWorker::Resume() {
    pause_ = false;
    WakeActiveDownload();
}

bool UpdateWorker::Start(UpdateContext ctx, std::function<void(FlowResult)> finished) {
    if (running_.exchange(true)) return false;
    if (thread_.joinable()) thread_.join();  // the previous run has ended: reap its thread
    stop_ = false;
    pause_ = false;
    ctx.stop = &stop_;
    ctx.pause = &pause_;
    cancel_ = ctx.cancel ? ctx.cancel : &g_bCancel;
    thread_ = std::thread([this, ctx = std::move(ctx), finished = std::move(finished)]() mutable {
        UpdateUi& ui = *ctx.ui;
        PlayGate gate(ui, stop_);
        ctx.ui = &gate;
        const FlowResult result = UpdateThreadProc(ctx);
        // Once the client has started the launcher is ending: no second run in the meantime.
        if (result != FlowResult::Launched) {
            running_ = false;
            ui.SetPlayEnabled(true);
        }
        if (finished) finished(result);
    });
    return true;
}
