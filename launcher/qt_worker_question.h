// A question to the player from the update worker's thread, asked in a box on the GUI thread
// (launcher/core/worker_question.h says how the wait ends).
#pragma once

#include <QString>

class QWidget;
class UpdateWorker;

// Called on the worker thread of `worker`'s run; `parent` lives on the GUI thread. Answers true
// for Yes. A run already stopping is not asked; `parent` going first answers No.
bool AskFromWorker(QWidget* parent, const UpdateWorker& worker, const QString& text);
