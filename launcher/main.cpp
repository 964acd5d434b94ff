// zorv-launcher: started by the player in the game's folder. It reads no command line.
#include <QApplication>
#include <QIcon>

#include "launcher_settings.h"
#include "progress_ex_app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(":/ICON/128"));
    return CProgressExApp(LauncherSettings::FromBuild()).InitInstance();
}
