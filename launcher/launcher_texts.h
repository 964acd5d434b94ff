// The texts the launcher's windows and command line show (the update worker's own are in
// status_texts.h).
#pragma once

namespace texts {
inline constexpr const char* kYes = "Có";
inline constexpr const char* kNo = "Không";

// The update server cannot be reached at start-up; the technical text follows on its own line.
inline constexpr const char* kListsUnreachable =
    "Không thể kết nối tới máy chủ cập nhật. Vui lòng kiểm tra kết nối mạng và thử lại.";
inline constexpr const char* kSavedListsUsed =
    "Danh sách máy chủ đã lưu lần trước sẽ được dùng cho lần này.";
inline constexpr const char* kTechnicalDetail = "Chi tiết: ";
// The status line while the lists of an earlier start stand in for the server's.
inline constexpr const char* kUsingSavedLists =
    "Mất kết nối máy chủ cập nhật, đang dùng danh sách đã lưu";

}  // namespace texts
