// A stand-in for the game's client.exe in the Windows tests: writes the command line it was
// given, whole, and the folder it started in to started.txt in that folder (UTF-8, one a line).
// Given "--stay", it then runs until it is ended, as the game does while it is played.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {
std::string Utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out;
}
}  // namespace

int main() {
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    const std::string text = Utf8(GetCommandLineW()) + "\n" + Utf8(folder) + "\n";
    // Written whole, then renamed: once started.txt is there, both lines are in it.
    FILE* f = std::fopen("started.tmp", "wb");
    if (!f) return 1;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    if (!MoveFileExW(L"started.tmp", L"started.txt", MOVEFILE_REPLACE_EXISTING)) return 1;
    if (wcsstr(GetCommandLineW(), L" --stay")) Sleep(INFINITE);
    return 0;
}
