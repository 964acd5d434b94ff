// The application: runs the launcher's main window modally and ends when it ends.
#pragma once

#include "launcher_settings.h"

class CProgressExApp {
public:
    explicit CProgressExApp(LauncherSettings settings) : m_settings(std::move(settings)) {}

    // Runs the main window; answers the process's exit code: 1 once the game client has
    // started, else 0.
    int InitInstance();

private:
    LauncherSettings m_settings;
};
