// The update worker's view on a terminal: the status line and a progress bar with the time left,
// rewritten in place, or plain lines when the output is not a terminal.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "flow/update_ui.h"

class ConsoleUi : public UpdateUi {
public:
    ConsoleUi(std::FILE* out, bool terminal);
    ~ConsoleUi() override;

    void SetStatusText(const std::string& utf8) override;
    void SetProgressRange(int upper) override;
    void SetProgressPos(int pos) override;
    void SetPlayEnabled(bool) override {}
    void SetCloseCaption(const std::string&) override {}
    void ShowMessage(const std::string& utf8) override;
    void ClientStarted() override;

    // The last status text and message, for the closing report.
    std::string LastStatus() const;
    std::string LastMessage() const;
    bool clientStarted() const { return clientStarted_; }

private:
    void Draw();  // caller holds mutex_
    void EndLine();
    std::string TimeLeft() const;  // caller holds mutex_

    std::FILE* out_;
    bool terminal_;
    mutable std::mutex mutex_;
    std::string status_;
    std::string message_;
    int upper_ = 0;
    int pos_ = 0;
    bool lineOpen_ = false;
    bool clientStarted_ = false;
    std::chrono::steady_clock::time_point lastPlainProgress_{};
    // Where the bar stood when the current download (or its resumption) began, for the time left.
    std::chrono::steady_clock::time_point rateStart_{};
    int rateStartPos_ = 0;
    bool rateFresh_ = true;
};
