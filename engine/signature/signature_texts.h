// What the launcher says when a publisher's signature does not hold. A headline, then ": ", the
// file's path under "Launcher/" and the reason in brackets.
#pragma once

namespace signature_text {
inline constexpr const char* kListRefused = "Danh sách cập nhật không có chữ ký hợp lệ";
inline constexpr const char* kArchiveRefused = "Tập tin cập nhật không có chữ ký hợp lệ";

inline constexpr const char* kMissing = "không tìm thấy chữ ký";
inline constexpr const char* kMalformed = "chữ ký sai định dạng";
inline constexpr const char* kUnknownKey = "chữ ký của khóa không được công nhận";
inline constexpr const char* kMismatch = "chữ ký không khớp với nội dung";
}  // namespace signature_text
