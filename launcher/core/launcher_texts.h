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

// The window's context menu (right click, the Menu key or Shift+F10).
inline constexpr const char* kMenuSettings = "Cài đặt...";
inline constexpr const char* kMenuRepair = "Kiểm tra và sửa tập tin game";
// The question before a repair: the size to download and the number of files follow.
inline constexpr const char* kAskRepairSize =
    "Cần tải về %1 để sửa %2 tập tin game bị hỏng hoặc bị thiếu.\nBắt đầu sửa?";
inline constexpr const char* kMenuPause = "Tạm dừng tải về";
// Offered while the launcher has no server list (the update server could not be reached).
inline constexpr const char* kMenuReloadLists = "Tải lại danh sách máy chủ";
inline constexpr const char* kReloadingLists = "Đang tải danh sách máy chủ...";
inline constexpr const char* kListsReloaded = "Đã tải danh sách máy chủ";
inline constexpr const char* kListsNotLoaded = "Không thể tải danh sách máy chủ";
inline constexpr const char* kMenuResume = "Tiếp tục tải về";

// The settings dialog.
inline constexpr const char* kSettingsTitle = "Cài đặt";
inline constexpr const char* kSettingsRateLimit = "&Giới hạn tốc độ tải về:";
inline constexpr const char* kSettingsNoLimit = "Không giới hạn";
inline constexpr const char* kSettingsRateUnit = " KB/s";
inline constexpr const char* kSettingsRunner = "&Chương trình chạy client.exe:";
inline constexpr const char* kSettingsRunnerAutomatic = "Tự động";
inline constexpr const char* kSettingsBrowse = "C&họn...";
inline constexpr const char* kSettingsRunnerHint =
    "Để trống: client.exe là chương trình Windows thì chạy bằng Wine, còn lại chạy trực tiếp.";
// The same on Windows, where client.exe runs by itself.
inline constexpr const char* kSettingsRunnerHintWindows =
    "Để trống: client.exe được chạy trực tiếp.";
inline constexpr const char* kSettingsChooseRunner = "Chọn chương trình chạy client.exe";
inline constexpr const char* kSettingsSave = "&Lưu";
inline constexpr const char* kSettingsCancel = "Hủy";
inline constexpr const char* kSettingsNotSaved = "Không thể lưu cài đặt";

// A web view that cannot show the publisher's page shows the launcher's own face instead.
inline constexpr const char* kOfflineTitle = "Không thể kết nối tới trang tin tức";
inline constexpr const char* kOfflineHint =
    "Vui lòng kiểm tra kết nối mạng. Bạn vẫn có thể chọn máy chủ và vào game.";
// Without a server list there is no server to choose: how to fetch the list again.
inline constexpr const char* kOfflineHintNoLists =
    "Chưa tải được danh sách máy chủ. Vui lòng kiểm tra kết nối mạng, rồi nhấn chuột phải "
    "và chọn “Tải lại danh sách máy chủ”.";
}  // namespace texts
