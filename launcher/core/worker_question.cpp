#include "worker_question.h"

#include <chrono>
#include <future>
#include <memory>

#include "flow/update_worker.h"

bool AskFromWorker(const UpdateWorker& worker, const PostToFace& post, std::function<bool()> ask) {
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    // The task holds the only hold on the promise: dropped unasked, it takes the promise with it,
    // which then breaks, and the worker hears No.
    post([&worker, answer = std::move(answer), ask = std::move(ask)] {
        answer->set_value(!worker.Stopping() && ask());
    });
    // The window closing, or a cancel, ends the wait: the worker is then being stopped.
    while (answered.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        if (worker.Stopping()) return false;
    try {
        return answered.get();
    } catch (const std::future_error&) {
        return false;
    }
}
