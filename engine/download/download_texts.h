// The texts a download shows while it waits, retries or cannot start.
#pragma once

#include <string>

namespace status {
// "Mất kết nối, thử lại sau 4 giây (lần 3/8)..."
std::string RetryWaitText(double seconds, int nextTry, int maxTries, bool busy);
// "Đang tải từ máy chủ dự phòng 2..."
std::string MirrorText(std::size_t index);
// "Không đủ dung lượng trống để tải bản cập nhật: cần 120 MB, còn 80 MB"
std::string NoSpaceText(unsigned long long needed, unsigned long long available);
}  // namespace status
