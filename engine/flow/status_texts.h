// The texts the update worker shows.
#pragma once

namespace status {
inline constexpr const char* kConnecting = "Đang lấy thông tin bản cập nhật mới...";
inline constexpr const char* kCancelled = "Tải về cập nhật đã bị hủy bỏ...";
inline constexpr const char* kDownloaded = "Tải về tập tin cập nhật hoàn tất";
inline constexpr const char* kExtracting = "Đang cập nhật dữ liệu game...";
inline constexpr const char* kExtracted = "Dữ liệu game đã cập nhật hoàn tất";
inline constexpr const char* kPatchDone = "Cập nhật phiên bản đã hoàn tất";
inline constexpr const char* kCloseAfterError = "Exit";
inline constexpr const char* kNoServer = "Vui lòng chọn máy chủ để vào game";
inline constexpr const char* kLaunchFailed = "Không thể khởi chạy game...";
inline constexpr const char* kAskCancel = "Hủy bỏ cập nhật?";
// The player paused the download, and resumed it.
inline constexpr const char* kPaused = "Tải về cập nhật đã tạm dừng...";
inline constexpr const char* kResuming = "Đang tiếp tục tải về cập nhật...";
// client.exe is a Windows program and no Wine was found to start it.
inline constexpr const char* kNoWine =
    "Không thể khởi chạy game: client.exe là chương trình Windows nhưng không tìm thấy Wine. "
    "Vui lòng cài đặt Wine (gói wine, ví dụ: sudo apt install wine) rồi thử lại.";

// Failures the worker reports in its own words; a detail follows after ": ".
inline constexpr const char* kExtractFailed = "Không thể cài đặt bản cập nhật";
inline constexpr const char* kFileWriteFailed = "Không thể ghi tập tin";
inline constexpr const char* kBadArchiveName = "Tên tập tin cập nhật không hợp lệ";
inline constexpr const char* kServerIncomplete =
    "Thông tin máy chủ không đầy đủ, vui lòng chọn máy chủ khác";
inline constexpr const char* kVersionNotSaved = "Không thể ghi tập tin game.ver";
// A failed run's last line, in the player's words (the technical text goes to the tooltip).
inline constexpr const char* kServerUnreachable =
    "Không thể kết nối tới máy chủ cập nhật, vui lòng thử lại sau";
inline constexpr const char* kConnectionLost = "Mất kết nối tới máy chủ cập nhật, vui lòng thử lại";
inline constexpr const char* kServerFailed =
    "Máy chủ cập nhật đang gặp sự cố, vui lòng thử lại sau";
inline constexpr const char* kDiskFull = "Ổ đĩa đã đầy, vui lòng giải phóng dung lượng rồi thử lại";
inline constexpr const char* kFileHeld =
    "Tập tin game đang bị chương trình khác giữ, vui lòng đóng nó rồi thử lại";
}  // namespace status
