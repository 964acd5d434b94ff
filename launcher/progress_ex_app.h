// The application: runs the launcher's main window modally and ends when it ends.
#pragma once

#include "launcher_settings.h"

class InstanceChannel;

class CProgressExApp {
public:
    explicit CProgressExApp(LauncherSettings settings) : m_settings(std::move(settings)) {}

    // Runs the main window; answers the process's exit code: 1 once the game client has
    // started, else 0. A request on `channel` brings the window to the front.
    int InitInstance(InstanceChannel* channel = nullptr);

private:
    LauncherSettings m_settings;
};
