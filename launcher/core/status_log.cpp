/*
 * Thins out status texts by comparing them with their digits removed: "5 KB" and then "17 KB" both
 * leave " KB", so the second is not logged. Failure puts its sentence through the same filter, but
 * a non-empty detail is logged each time.
 */
#include "status_log.h"

#include "run_log.h"

void StatusLog::Status(const std::string& utf8) {
    std::string shape;
    for (char c : utf8)
        if (c < '0' || c > '9') shape += c;
    std::lock_guard lock(m_mutex);
    if (shape == m_lastShape) return;
    m_lastShape = shape;
    RunLog::Write("trạng thái: " + utf8);
}

void StatusLog::Failure(const std::string& sentence, const std::string& detail) {
    Status(sentence);
    if (!detail.empty()) RunLog::Write("chi tiết lỗi: " + detail);
}
