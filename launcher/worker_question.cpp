#include "worker_question.h"

#include <QWidget>
#include <chrono>
#include <future>
#include <memory>

#include "flow/update_worker.h"
#include "message_box.h"

bool AskFromWorker(QWidget* parent, const UpdateWorker& worker, const QString& text) {
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    // Dropped unasked when `parent` goes first: the promise then breaks and the worker hears No.
    QMetaObject::invokeMethod(
        parent,
        [parent, &worker, answer, text] {
            answer->set_value(!worker.Stopping() &&
                              ShowMessageBox(parent, text, MessageIcon::Question, true));
        },
        Qt::QueuedConnection);
    // The window closing, or a cancel, ends the wait: the worker is then being stopped.
    while (answered.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        if (worker.Stopping()) return false;
    try {
        return answered.get();
    } catch (const std::future_error&) {
        return false;
    }
}
