/*
 * Formats the download's status texts, rounding each number so that the message cannot mislead.
 */
#include "download/download_texts.h"

#include <cmath>

namespace status {

std::string RetryWaitText(double seconds, int nextTry, int maxTries, bool busy) {
    // Rounded up, so a wait of 0.4 s shows 1 and not 0.
    const long whole = static_cast<long>(std::ceil(seconds));
    return std::string(busy ? "Máy chủ đang bận" : "Mất kết nối") + ", thử lại sau " +
           std::to_string(whole) + " giây (lần " + std::to_string(nextTry) + "/" +
           std::to_string(maxTries) + ")...";
}

std::string MirrorText(std::size_t index) {
    return "Đang tải từ máy chủ dự phòng " + std::to_string(index) + "...";
}

std::string NoSpaceText(unsigned long long needed, unsigned long long available) {
    // The need rounds up and the free space rounds down, so a shortage of a single byte still
    // shows two different numbers: 80.5 MB needed with 80.2 MB free reads 81 and 80.
    const auto mb = [](unsigned long long bytes) {
        return std::to_string((bytes + (1 << 20) - 1) >> 20);
    };
    return "Không đủ dung lượng trống để tải bản cập nhật: cần " + mb(needed) + " MB, còn " +
           std::to_string(available >> 20) + " MB";
}

}  // namespace status
