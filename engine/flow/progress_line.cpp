/*
 * Builds the text of the download's progress line and the scale of its bar, keeping nothing
 * between calls. Both ProgressLine overloads and ProgressLineAtSpeed differ only in how they get
 * the speed; all end in Line, so the layout lives in one place. Line takes the name as given, so
 * shortening it with DisplayName is up to the caller.
 */
#include "flow/progress_line.h"

#include <charconv>
#include <climits>

#include "base/utf8_text.h"

std::u16string DisplayName(const std::u16string& fileName) {
    if (fileName.size() < 10) return fileName;
    return fileName.substr(0, 7) + u"...";
}

std::string ProgressLine(const std::u16string& displayName, std::uint64_t done, std::uint64_t size,
                         std::uint64_t elapsedSeconds) {
    return ProgressLine(displayName, done, size, elapsedSeconds, done);
}

namespace {
std::string Line(const std::u16string& displayName, std::uint64_t done, std::uint64_t size,
                 double kilobytesPerSecond) {
    // Whole-number division rounds down: 999 of 1000 bytes reads 99, and 100 appears only once
    // done reaches size.
    const std::uint64_t percent = size ? done * 100 / size : 0;
    const std::uint64_t doneKb = done / 1024;
    // std::to_chars never follows the process locale, so the point stays a point.
    char speedText[64];
    const auto end = std::to_chars(speedText, speedText + sizeof speedText, kilobytesPerSecond,
                                   std::chars_format::fixed, 1)
                         .ptr;

    std::string line = "Downloading... ";
    line += ToUtf8(displayName);
    line += " - " + std::to_string(percent) + "%  |  ";
    line += std::to_string(doneKb) + "kb/" + std::to_string(size / 1024) + "kb  |  ";
    line.append(speedText, end);
    line += "Kb/sec";
    return line;
}
}  // namespace

std::string ProgressLine(const std::u16string& displayName, std::uint64_t done, std::uint64_t size,
                         std::uint64_t elapsedSeconds, std::uint64_t fetched) {
    // Bytes are cut to whole kilobytes before dividing: 1535 bytes in one second read 1.0.
    const double speed =
        elapsedSeconds ? static_cast<double>(fetched / 1024) / elapsedSeconds : 0.0;
    return Line(displayName, done, size, speed);
}

std::string ProgressLineAtSpeed(const std::u16string& displayName, std::uint64_t done,
                                std::uint64_t size, double bytesPerSecond) {
    return Line(displayName, done, size, bytesPerSecond / 1024);
}

// Finds the smallest shift that fits: 5 GiB gives 2. Range and position must use the same shift.
int ProgressBarShift(std::uint64_t size) {
    int shift = 0;
    while ((size >> shift) > static_cast<std::uint64_t>(INT_MAX)) ++shift;
    return shift;
}
