// The player's settings on Windows: an INI file in the user's roaming application data,
// %APPDATA%\zorv\zorv-launcher.ini, with the same sections and keys as on Linux. The file is
// UTF-16 (it starts with a byte-order mark), so a runner's name outside ASCII is kept whole.
#include <windows.h>
// The Windows headers below need it first.
#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

#include "player_settings.h"
#include "wide_text.h"

namespace {
constexpr const wchar_t* kDownload = L"download";
constexpr const wchar_t* kSpeedLimit = L"speed_limit";  // bytes a second
constexpr const wchar_t* kClient = L"client";
constexpr const wchar_t* kRunner = L"runner";

std::filesystem::path StoreFile() {
    PWSTR folder = nullptr;
    std::filesystem::path file;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder)))
        file = std::filesystem::path(folder) / L"zorv" / L"zorv-launcher.ini";
    CoTaskMemFree(folder);
    return file;
}

std::wstring Read(const std::filesystem::path& file, const wchar_t* section, const wchar_t* key) {
    wchar_t value[4096];
    GetPrivateProfileStringW(section, key, L"", value, 4096, file.c_str());
    return value;
}

// Trims blanks at both ends, as the Linux store does.
std::wstring Trimmed(std::wstring text) {
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    return text.substr(start);
}
}  // namespace

PlayerSettings PlayerSettings::Load() {
    PlayerSettings s;
    const std::filesystem::path file = StoreFile();
    if (file.empty()) return s;
    const std::wstring rate = Read(file, kDownload, kSpeedLimit);
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(rate.c_str(), &end, 10);
    if (!rate.empty() && end && *end == L'\0' && rate[0] != L'-') s.rateLimit = value;
    s.clientRunner = Utf8(Trimmed(Read(file, kClient, kRunner)));
    return s;
}

bool PlayerSettings::Save() const {
    const std::filesystem::path file = StoreFile();
    if (file.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!std::filesystem::exists(file, ec)) {
        // A new file starts with the UTF-16 mark: the profile calls then keep it UTF-16.
        std::ofstream out(file, std::ios::binary);
        out.write("\xFF\xFE", 2);
        if (!out) return false;
    }
    const std::wstring rate = std::to_wstring(rateLimit);
    return WritePrivateProfileStringW(kDownload, kSpeedLimit, rate.c_str(), file.c_str()) &&
           WritePrivateProfileStringW(kClient, kRunner, Wide(clientRunner).c_str(), file.c_str()) &&
           WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str()) != FALSE;
}
