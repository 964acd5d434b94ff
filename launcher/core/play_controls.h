// What Play and Close do, whatever draws the buttons: the face asks these functions and
// carries out the answer with its own windows. No toolkit.
#pragma once

#include "flow/update_flow.h"

namespace play_controls {
// Play: without a chosen server the player is told (status::kNoServer) and nothing starts.
enum class PlayStep { TellNoServer, StartRun };
PlayStep OnPlay(int server);

// Close: with no update going the launcher closes; while one goes the player is asked first
// (status::kAskCancel, "Hủy bỏ cập nhật?"). A No leaves everything as it was.
enum class CloseStep { CloseNow, AskCancel };
CloseStep OnClose(bool updating);

// After a Yes: a worker still running is told to stop and Play waits for it to have stopped (it
// comes back when the run ends); otherwise only the download's cancel flag is raised and Play
// comes back at once. Either way the progress bar goes back to 0.
enum class CancelStep { StopWorkerAndWait, StopDownloadAndEnablePlay };
CancelStep OnCancelConfirmed(bool workerRunning);

// Whether Play may be pressed once a run has ended: after a launch the launcher is ending.
bool PlayAfterRun(FlowResult result);
// Whether the worker's "Play enabled" is taken: after a cancel, Play waits for the run's end.
bool TakePlayEnabled(bool enabled, bool cancelPending);

// The run's result as the log names it.
const char* ResultName(FlowResult result);
}  // namespace play_controls
