/*
 * Copies the build's constants into a fresh LauncherSettings, normalising only the update address;
 * mirrors, publisher keys and retry policy keep their defaults.
 */
#include "launcher_settings.h"

#include "download/base_url.h"
#include "zorv_settings.h"

LauncherSettings LauncherSettings::FromBuild() {
    LauncherSettings s;
    s.updateBaseUrl = NormaliseBaseUrl(zorv::settings::kUpdateBaseUrl);
    s.siteBaseUrl = zorv::settings::kSiteBaseUrl;
    s.gameDir = std::filesystem::current_path();
    s.clientRunner = zorv::settings::kClientRunner;
    s.stampOffset = zorv::settings::kLaunchStampOffset;
    return s;
}
