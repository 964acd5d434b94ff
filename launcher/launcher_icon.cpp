/*
 * Registers the compiled resources once per process, then builds the icon from every :/ICON file
 * named 128-something, falling back to :/ICON/128 if the icon stays null.
 */
#include "launcher_icon.h"

#include <QDir>

void InitLauncherResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(launcher);
        Q_INIT_RESOURCE(offline);
        return true;
    }();
    (void)done;
}

QIcon LauncherIcon() {
    InitLauncherResources();
    QIcon icon;
    for (const QString& size : QDir(":/ICON").entryList(QDir::Files))
        if (size.startsWith("128-")) icon.addFile(":/ICON/" + size);
    if (icon.isNull()) icon.addFile(":/ICON/128");
    return icon;
}
