// A question to the player from the update worker's thread, whatever draws the box: the box opens
// on the face's thread and the worker waits for the answer, giving up (as No) once its run is
// being stopped, so that a window closing while the question waits never waits for a worker
// that waits for it. No toolkit.
#pragma once

#include <functional>

class UpdateWorker;

// Queues a task to the face's thread; a task dropped unrun (its window gone) counts as No.
using PostToFace = std::function<void(std::function<void()> task)>;

// Called on the worker thread of `worker`'s run. `ask` shows the box on the face's thread and
// answers true for Yes. A run already stopping is not asked.
bool AskFromWorker(const UpdateWorker& worker, const PostToFace& post, std::function<bool()> ask);
