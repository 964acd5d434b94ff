// An UpdateUi that keeps what the worker told it, for tests.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "flow/update_ui.h"

// Overrides append to a list or overwrite a single field while holding mutex_, so one thread can
// drive the flow while another looks on. The record fields are public and do not lock by
// themselves: while calls may still arrive, read them through Locked or the query methods below.
// Lists keep call order and repeats.
class RecordingUi : public UpdateUi {
public:
    // f must not call another method here that locks, since std::mutex is not recursive. It should
    // return a value: a reference would outlive the lock.
    template <typename F>
    decltype(auto) Locked(F f) {
        std::lock_guard lock(mutex_);
        return f();
    }
    void SetStatusText(const std::string& text) override {
        // Copied under the lock but called after its release, so the hook may itself call
        // LastStatus or Locked without deadlock.
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard lock(mutex_);
            statuses.push_back(text);
            hook = onStatus;
        }
        if (hook) hook(text);
    }
    // The sentence goes where a status text goes; the technical text beside it.
    void SetFailureText(const std::string& sentence, const std::string& detail) override {
        // Stored first, so an onStatus hook run by SetStatusText already finds the matching
        // detail.
        Locked([&] { failureDetail = detail; });
        SetStatusText(sentence);
    }
    void SetProgressRange(int upper) override {
        Locked([&] { ranges.push_back(upper); });
    }
    void SetProgressPos(int pos) override {
        Locked([&] { positions.push_back(pos); });
    }
    void SetPlayEnabled(bool enabled) override {
        Locked([&] { playEnabled.push_back(enabled); });
    }
    void SetCloseCaption(const std::string& text) override {
        Locked([&] { closeCaption = text; });
    }
    void ShowMessage(const std::string& text) override {
        Locked([&] { messages.push_back(text); });
    }
    void ClientStarted() override {
        Locked([&] { clientStarted = true; });
    }

    std::string LastStatus() {
        return Locked([&] { return statuses.empty() ? std::string() : statuses.back(); });
    }
    bool SawStatusStartingWith(const std::string& prefix) {
        return Locked([&] {
            for (const auto& s : statuses)
                if (s.rfind(prefix, 0) == 0) return true;
            return false;
        });
    }

    std::vector<std::string> statuses;
    std::vector<int> ranges;
    std::vector<int> positions;
    std::vector<bool> playEnabled;
    std::vector<std::string> messages;
    std::string closeCaption;
    std::string failureDetail;  // the technical text of the last failure
    bool clientStarted = false;
    std::function<void(const std::string&)> onStatus;

private:
    std::mutex mutex_;
};
