// The texts the player sees about delivery by content: checks of the site record, the manifest,
// verify and repair.
#pragma once

namespace status {
inline constexpr const char* kCheckingFiles = "Đang kiểm tra tập tin game...";
inline constexpr const char* kRollbackRefused =
    "Máy chủ cập nhật trả về dữ liệu cũ hơn dữ liệu đã nhận trước đây, không cập nhật";
// Every server answers an older site than the folder has taken (a mirror or a cache behind):
// nothing is installed, the game starts as it is.
inline constexpr const char* kServerLagging =
    "Máy chủ cập nhật đang được cập nhật, tạm thời vào game với bản đã cài";
// The same, when the run cannot go on without an up-to-date server (a folder that has not
// installed every version it learnt of, a repair without the folder's own manifest).
inline constexpr const char* kServerLaggingTryLater =
    "Máy chủ cập nhật đang được cập nhật, vui lòng thử lại sau";
inline constexpr const char* kRecordStale =
    "Cảnh báo: dữ liệu cập nhật trên máy chủ đã lâu không được làm mới";
inline constexpr const char* kListNotInRecord =
    "Danh sách cập nhật không khớp với bản ghi của máy chủ";
inline constexpr const char* kRecordBad = "Bản ghi của máy chủ cập nhật không hợp lệ";
inline constexpr const char* kManifestBad = "Danh mục tập tin cập nhật không hợp lệ";
inline constexpr const char* kNoManifest =
    "Máy chủ không có danh mục tập tin cho phiên bản game đã cài";
inline constexpr const char* kFilesSound = "Tất cả tập tin game đều nguyên vẹn";
inline constexpr const char* kRepairDone = "Đã sửa xong tập tin game";
inline constexpr const char* kRepairDeclined =
    "Đã hủy sửa tập tin game, không tập tin nào bị thay đổi";
// One line per file that does not hold; the file's path follows after ": ".
inline constexpr const char* kFileMissing = "Thiếu tập tin";
inline constexpr const char* kFileChanged = "Tập tin bị hỏng hoặc bị thay đổi";
}  // namespace status
