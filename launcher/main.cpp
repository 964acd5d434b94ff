// zorv-launcher: started by the player in the game's folder, or with --dir naming it.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "files/run_lock.h"
#include "game_folder_hold.h"
#include "launcher_icon.h"
#include "launcher_settings.h"
#include "launcher_texts.h"
#include "message_box.h"
#include "progress_ex_app.h"
#include "qt_message_log.h"
#include "run_log.h"
#include "single_instance.h"
#include "web_engine_flags.h"

namespace {
std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

int CommandLineError(const char* program, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n\n%s", program, error.c_str(), CommandLineHelp(program).c_str());
    return 2;
}

// A second launcher on a held folder brings the first one forward and ends.
constexpr int kRaiseWaitMs = 5000;
}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "zorv-launcher";
    // Help and version need no display; Qt's own options are still in the line here.
    const CommandLine early = ParseCommandLine(Arguments(argc, argv), true);
    if (early.help) {
        std::fputs(CommandLineHelp(program).c_str(), stdout);
        return 0;
    }
    if (early.version) {
        std::printf("zorv-launcher %s\n", ZORV_VERSION);
        return 0;
    }
    if (!early.error.empty()) return CommandLineError(program, early.error);

    LauncherSettings settings = LauncherSettings::FromBuild();
    if (!early.gameDir.empty()) settings.gameDir = early.gameDir;
    RunLog::Open(settings.gameDir);
    InstallQtMessageLog(early.verbose);
    ApplyWebEngineFlags(early.verbose);
    ApplySoftwareRendering();

    // The web views share OpenGL contexts with the windows; this must be said before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const CommandLine line = ParseCommandLine(Arguments(argc, argv), false);
    if (!line.error.empty()) return CommandLineError(program, line.error);
    QApplication::setWindowIcon(LauncherIcon());

    RunLog::Write("khởi động zorv-launcher " ZORV_VERSION ", thư mục game " +
                  settings.gameDir.string());
    const QString channelName = InstanceChannel::NameFor(settings.gameDir);
    std::string why;
    const std::shared_ptr<void> hold = HoldGameFolder(settings.gameDir, why);
    if (!hold) {
        if (InstanceChannel::AskToRaise(channelName, kRaiseWaitMs)) {
            RunLog::Write("một trình khởi động khác đang chạy ở thư mục này: đưa nó lên trước");
            return 0;
        }
        ShowMessageBox(nullptr,
                       QString::fromUtf8(status::kFolderInUse) + "\n\n" +
                           QString::fromUtf8(texts::kTechnicalDetail) + QString::fromStdString(why),
                       MessageIcon::Stop);
        return 0;
    }
    InstanceChannel channel;
    if (!channel.Listen(channelName))
        RunLog::Write("không mở được kênh " + channelName.toStdString());

    const int code = CProgressExApp(settings).InitInstance(&channel);
    RunLog::Write("kết thúc, mã " + std::to_string(code));
    return code;
}
