#include "instance_mutex.h"

#include <cstdint>
#include <cwctype>
#include <string>

namespace {
// The folder's name as Windows compares names (case aside), hashed: FNV-1a, 64 bits.
std::wstring FolderKey(const std::filesystem::path& gameDir) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::weakly_canonical(gameDir, ec);
    if (ec) folder = std::filesystem::absolute(gameDir, ec).lexically_normal();
    std::wstring name = folder.wstring();
    while (name.size() > 3 && (name.back() == L'\\' || name.back() == L'/')) name.pop_back();
    CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    std::uint64_t hash = 1469598103934665603ull;
    for (wchar_t c : name) {
        hash ^= static_cast<std::uint16_t>(c == L'/' ? L'\\' : c);
        hash *= 1099511628211ull;
    }
    wchar_t text[17];
    swprintf(text, 17, L"%016llx", static_cast<unsigned long long>(hash));
    return text;
}
}  // namespace

UINT InstanceMutex::RaiseMessage() {
    static const UINT message = RegisterWindowMessageW(L"zorv-launcher.BringToFront");
    return message;
}

InstanceMutex::InstanceMutex(const std::filesystem::path& gameDir) {
    const std::wstring key = FolderKey(gameDir);
    m_hMutex = CreateMutexW(nullptr, TRUE, (L"Local\\zorv-launcher-" + key).c_str());
    m_bFirst = !m_hMutex || GetLastError() != ERROR_ALREADY_EXISTS;
    m_hRecord = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(HWND),
                                   (L"Local\\zorv-launcher-window-" + key).c_str());
    if (m_hRecord)
        m_pWindow = static_cast<HWND*>(
            MapViewOfFile(m_hRecord, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(HWND)));
}

InstanceMutex::~InstanceMutex() {
    if (m_pWindow) {
        if (m_bFirst) *m_pWindow = nullptr;
        UnmapViewOfFile(m_pWindow);
    }
    if (m_hRecord) CloseHandle(m_hRecord);
    if (m_hMutex) {
        if (m_bFirst) ReleaseMutex(m_hMutex);
        CloseHandle(m_hMutex);
    }
}

void InstanceMutex::Publish(HWND window) {
    if (m_bFirst && m_pWindow) *m_pWindow = window;
}

bool InstanceMutex::RaiseFirst(DWORD waitMs) const {
    if (m_bFirst || !m_pWindow) return false;
    const ULONGLONG until = GetTickCount64() + waitMs;
    do {
        const HWND window = *m_pWindow;
        DWORD process = 0;
        // Only a window of another process that is still there: the record may be stale.
        if (window && IsWindow(window) && GetWindowThreadProcessId(window, &process) &&
            process != GetCurrentProcessId()) {
            // This start is the foreground program: it lets the first one take the front.
            AllowSetForegroundWindow(process);
            return PostMessageW(window, RaiseMessage(), 0, 0) != FALSE;
        }
        Sleep(100);
    } while (GetTickCount64() < until);
    return false;
}
