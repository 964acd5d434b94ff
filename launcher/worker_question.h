// A question to the player from the update worker's thread: the box opens on the GUI thread and
// the worker waits for the answer, giving up (as No) once its run is being stopped, so that a
// window closing while the question waits never waits for a worker that waits for it.
#pragma once

#include <QString>

class QWidget;
class UpdateWorker;

// Called on the worker thread of `worker`'s run; `parent` lives on the GUI thread. Answers true
// for Yes. A run already stopping is not asked.
bool AskFromWorker(QWidget* parent, const UpdateWorker& worker, const QString& text);
