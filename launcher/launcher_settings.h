// Where the launcher looks for its update server, web site and game folder. The application
// takes them from the build's settings; tests point them elsewhere.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "download/retry_policy.h"
#include "signature/public_key.h"

struct LauncherSettings {
    std::string updateBaseUrl;
    std::vector<std::string> updateMirrors;  // tried in order after updateBaseUrl
    std::string siteBaseUrl;
    std::filesystem::path gameDir;
    std::string clientRunner;
    long long stampOffset = 0;
    PublisherKeys publisherKeys;  // none: no signature is checked
    RetryPolicy retry;            // how downloads are tried again (tests make the waits short)

    // The build's settings, with the current folder as the game folder.
    static LauncherSettings FromBuild();
};
