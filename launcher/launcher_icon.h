// The launcher's images and its icon (resource 128), compiled into the launcher's library.
#pragma once

#include <QIcon>

// Registers the launcher's compiled resources (the skin, the buttons, the icon, the offline
// page); safe to call more than once.
void InitLauncherResources();

// The application's icon in every size it is drawn in, for every window of the launcher.
QIcon LauncherIcon();
