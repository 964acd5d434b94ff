// The application: runs the launcher's main window modally and ends when it ends.
#pragma once

#include "launcher_settings.h"

class InstanceMutex;

class CProgressExApp {
public:
    explicit CProgressExApp(LauncherSettings settings) : m_settings(std::move(settings)) {}

    // Starts what the windows need (COM for the web views, the common controls), runs the main
    // window and answers the process's exit code: 1 once the game client has started, else 0.
    // The window is published in `instance` for a second start to bring it to the front.
    int InitInstance(InstanceMutex* instance = nullptr);

private:
    LauncherSettings m_settings;
};
