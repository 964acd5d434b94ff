// zorv-launcher.exe: started by the player in the game's folder, or with --dir naming it.
#include <windows.h>
// The Windows headers below need it first.
#include <shellapi.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "files/run_lock.h"
#include "game_folder_hold.h"
#include "instance_mutex.h"
#include "launcher_settings.h"
#include "launcher_texts.h"
#include "message_box.h"
#include "progress_ex_app.h"
#include "run_log.h"
#include "wide_text.h"

namespace {
// The arguments after the program's name, in UTF-8.
std::vector<std::string> Arguments() {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; words && i < count; ++i) args.push_back(Utf8(words[i]));
    LocalFree(words);
    return args;
}

// Writes to the console or file the launcher's output or errors go to, if any (a GUI program
// has none of its own unless it was given one, or its parent's console can be taken).
bool WriteOut(const std::string& utf8, bool error) {
    const DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE out = GetStdHandle(which);
    if (!out || out == INVALID_HANDLE_VALUE) {
        if (AttachConsole(ATTACH_PARENT_PROCESS)) out = GetStdHandle(which);
    }
    if (!out || out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        const std::wstring wide = Wide(utf8);
        return WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written,
                             nullptr) != FALSE;
    }
    return WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) != FALSE;
}

// Text for the player who started the launcher from a console; without one, in a box.
void Tell(const std::string& utf8, bool error) {
    if (!WriteOut(utf8, error))
        ShowMessageBox(nullptr, utf8, error ? MessageIcon::Stop : MessageIcon::None);
}

// A second launcher on a held folder brings the first one forward and ends.
constexpr DWORD kRaiseWaitMs = 5000;
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::string program = Utf8(ApplicationName());
    const CommandLine line = ParseCommandLine(Arguments(), false);
    if (line.help) {
        Tell(CommandLineHelp(program), false);
        return 0;
    }
    if (line.version) {
        Tell("zorv-launcher " ZORV_VERSION "\n", false);
        return 0;
    }
    if (!line.error.empty()) {
        Tell(program + ": " + line.error + "\n\n" + CommandLineHelp(program), true);
        return 2;
    }

    LauncherSettings settings = LauncherSettings::FromBuild();
    if (!line.gameDir.empty()) settings.gameDir = line.gameDir;
    RunLog::Open(settings.gameDir);
    if (line.verbose) RunLog::SetEcho([](const std::string& text) { WriteOut(text, true); });
    RunLog::Write("khởi động zorv-launcher " ZORV_VERSION ", thư mục game " +
                  Utf8(settings.gameDir.wstring()));

    InstanceMutex instance(settings.gameDir);
    if (!instance.First() && instance.RaiseFirst(kRaiseWaitMs)) {
        RunLog::Write("một trình khởi động khác đang chạy ở thư mục này: đưa nó lên trước");
        return 0;
    }
    std::string why;
    const std::shared_ptr<void> hold = HoldGameFolder(settings.gameDir, why);
    if (!hold) {
        ShowMessageBox(nullptr,
                       std::string(status::kFolderInUse) + "\n\n" + texts::kTechnicalDetail + why,
                       MessageIcon::Stop);
        return 0;
    }
    const int code = CProgressExApp(settings).InitInstance(&instance);
    RunLog::Write("kết thúc, mã " + std::to_string(code));
    return code;
}
