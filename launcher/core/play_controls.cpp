/*
 * Decides what Play, Close, a confirmed cancel and the end of a run lead to. The functions keep no
 * state, so LauncherSession passes in the server, the flags or the result and carries out the
 * answer.
 */
#include "play_controls.h"

namespace play_controls {
PlayStep OnPlay(int server) {
    return server == 0 ? PlayStep::TellNoServer : PlayStep::StartRun;
}

CloseStep OnClose(bool updating) {
    return updating ? CloseStep::AskCancel : CloseStep::CloseNow;
}

CancelStep OnCancelConfirmed(bool workerRunning) {
    return workerRunning ? CancelStep::StopWorkerAndWait : CancelStep::StopDownloadAndEnablePlay;
}

bool PlayAfterRun(FlowResult result) {
    return result != FlowResult::Launched;
}

bool TakePlayEnabled(bool enabled, bool cancelPending) {
    // Only enabling during a pending cancel is refused: (true, true) gives false, while (false,
    // true) gives true, so disabling still passes.
    return !(enabled && cancelPending);
}

const char* ResultName(FlowResult result) {
    switch (result) {
        case FlowResult::Launched:
            return "game đã khởi chạy";
        case FlowResult::UpToDate:
            return "đã cập nhật xong";
        case FlowResult::Cancelled:
            return "đã hủy";
        case FlowResult::Failed:
            return "lỗi";
        case FlowResult::LaunchFailed:
            return "không khởi chạy được game";
    }
    return "?";
}
}  // namespace play_controls
