/*
 * Shows the progress of an update on a stdio stream, guarding its state with one mutex.
 * SetProgressRange and SetProgressPos only store numbers; drawing happens in SetStatusText, so a
 * new position becomes visible with the next status text. On a terminal a progress text stays on
 * an open line that the next one overwrites, and any other text closes its line. Elsewhere each
 * text is a line of its own, with progress thinned out. Messages are stored for the caller rather
 * than printed.
 */
#include "console_ui.h"

#include <cstdio>

#include "flow/checking_progress.h"

namespace {
constexpr int kBarWidth = 24;

// A download's line, or a check's of the game files: rewritten in place.
bool IsProgressLine(const std::string& text) {
    return text.rfind("Downloading... ", 0) == 0 || IsCheckingLine(text);
}
}  // namespace

ConsoleUi::ConsoleUi(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

ConsoleUi::~ConsoleUi() {
    std::lock_guard lock(mutex_);
    EndLine();
}

// The caller holds mutex_. It is not recursive, so locking it here would deadlock. With no line
// open this only flushes.
void ConsoleUi::EndLine() {
    if (lineOpen_) std::fputc('\n', out_);
    lineOpen_ = false;
    std::fflush(out_);
}

// "còn 1:05 " once the rate is known: the bytes still to come at the rate since the download began.
std::string ConsoleUi::TimeLeft() const {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - rateStart_).count();
    // No estimate in the first second, nor at the end. The middle test also keeps the division
    // below from dividing by zero.
    if (elapsed < 1 || pos_ <= rateStartPos_ || pos_ >= upper_) return {};
    // With a start at 20, a position of 60, an upper end of 100 and 10 seconds gone, 40 * 10 / 40
    // gives 10 seconds, shown as "còn 0:10 ".
    const double seconds = (upper_ - pos_) * elapsed / (pos_ - rateStartPos_);
    if (seconds > 99 * 3600) return {};
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "còn %ld:%02ld:%02ld ", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "còn %ld:%02ld ", whole / 60, whole % 60);
    return text;
}

void ConsoleUi::Draw() {
    if (terminal_) {
        std::string bar;
        if (upper_ > 0 && IsProgressLine(status_)) {
            // Widened before multiplying so that a large position cannot overflow int. Position 50
            // of 100 fills 12 of the 24 cells.
            const int filled = static_cast<int>(static_cast<long long>(pos_) * kBarWidth / upper_);
            bar = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
                  TimeLeft();
        }
        // Returns to the start of the line and erases it, so a shorter text leaves no tail of the
        // longer one before it.
        std::fprintf(out_, "\r\033[K%s%s", bar.c_str(), status_.c_str());
        lineOpen_ = true;
        std::fflush(out_);
        return;
    }
    // Plain lines: every status, but a download's progress at most once a second.
    if (IsProgressLine(status_)) {
        const auto now = std::chrono::steady_clock::now();
        // Lines at 100% pass the once-a-second limit, or the end of a download could go
        // unreported.
        if (now - lastPlainProgress_ < std::chrono::seconds(1) &&
            status_.find(" - 100%") == std::string::npos &&
            status_.find(" (100%)") == std::string::npos)
            return;
        lastPlainProgress_ = now;
    }
    std::fprintf(out_, "%s\n", status_.c_str());
    std::fflush(out_);
}

void ConsoleUi::SetStatusText(const std::string& utf8) {
    std::lock_guard lock(mutex_);
    // Closes the open progress line first, so the bar's last state stays on screen above the new
    // text instead of being overwritten.
    if (terminal_ && lineOpen_ && !IsProgressLine(utf8) && IsProgressLine(status_)) EndLine();
    status_ = utf8;
    Draw();
    if (terminal_ && !IsProgressLine(utf8)) EndLine();
}

void ConsoleUi::SetProgressRange(int upper) {
    std::lock_guard lock(mutex_);
    upper_ = upper;
    // The next SetProgressPos becomes the starting point of the rate, so bytes already there when
    // a download resumes do not count as speed.
    rateFresh_ = true;
}

void ConsoleUi::SetProgressPos(int pos) {
    std::lock_guard lock(mutex_);
    if (rateFresh_ || pos < pos_) {  // a new download, or one that started over
        rateStart_ = std::chrono::steady_clock::now();
        rateStartPos_ = pos;
        rateFresh_ = false;
    }
    pos_ = pos;
}

void ConsoleUi::ShowMessage(const std::string& utf8) {
    std::lock_guard lock(mutex_);
    EndLine();
    message_ = utf8;
}

void ConsoleUi::ClientStarted() {
    std::lock_guard lock(mutex_);
    clientStarted_ = true;
}

std::string ConsoleUi::LastStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::string ConsoleUi::LastMessage() const {
    std::lock_guard lock(mutex_);
    return message_;
}
