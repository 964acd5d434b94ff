/*
 * Turns byte counts from hashing the game files into a status line and bar movement.
 * CheckingProgress returns a callback that passes the counts to a shared RunProgress, which gets
 * its text from CheckingLine through the lambda given to it. IsCheckingLine recognises such a line
 * by the status prefix that CheckingLine writes first, so the two must change together.
 */
#include "flow/checking_progress.h"

#include <cstdio>
#include <memory>

#include "flow/delivery_texts.h"
#include "flow/run_progress.h"

namespace {

std::string Size(std::uint64_t bytes) {
    char text[32];
    if (bytes < (std::uint64_t{1} << 30))
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
    else
        std::snprintf(text, sizeof text, "%.1f GB", bytes / 1073741824.0);
    return text;
}

std::string TimeLeft(std::uint64_t seconds) {
    if (seconds < 60) return std::to_string(seconds) + " giây";
    // Rounds to the nearest minute: 89 seconds give 1, 90 give 2, and 3599 give 60, which the hour
    // form shows as 1 and 0.
    const std::uint64_t minutes = (seconds + 30) / 60;
    if (minutes < 60) return std::to_string(minutes) + " phút";
    return std::to_string(minutes / 60) + " giờ " + std::to_string(minutes % 60) + " phút";
}

}  // namespace

std::string CheckingLine(std::uint64_t done, std::uint64_t total, double bytesPerSecond) {
    // A total of zero counts as complete, which also avoids a division by zero.
    const unsigned percent = total == 0 ? 100 : static_cast<unsigned>(done * 100 / total);
    std::string line = std::string(status::kCheckingFiles) + " " + Size(done) + " / " +
                       Size(total) + " (" + std::to_string(percent) + "%)";
    if (bytesPerSecond > 0 && done < total)
        line += ", còn khoảng " +
                TimeLeft(static_cast<std::uint64_t>((total - done) / bytesPerSecond + 0.5));
    return line;
}

bool IsCheckingLine(const std::string& text) {
    const std::string head = std::string(status::kCheckingFiles) + " ";
    return text.size() > head.size() && text.compare(0, head.size(), head) == 0;
}

HashProgress CheckingProgress(UpdateUi& ui) {
    auto progress = std::make_shared<RunProgress>(
        ui, std::u16string(), 1.0,
        [](const std::u16string&, std::uint64_t done, std::uint64_t total, double bytesPerSecond) {
            return CheckingLine(done, total, bytesPerSecond);
        });
    // Shared, so copies of the callback start the progress only once.
    auto begun = std::make_shared<bool>(false);
    return [progress, begun](std::uint64_t done, std::uint64_t total) {
        if (!*begun) {
            progress->Begin(total);
            *begun = true;
        }
        progress->Bytes(done, total);
    };
}
