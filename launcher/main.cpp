// zorv-launcher: started by the player in the game's folder. It reads no command line.
#include <QApplication>
#include <QIcon>

#include "launcher_settings.h"
#include "progress_ex_app.h"

int main(int argc, char** argv) {
    // The web views share OpenGL contexts with the windows; this must be said before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(":/ICON/128"));
    return CProgressExApp(LauncherSettings::FromBuild()).InitInstance();
}
