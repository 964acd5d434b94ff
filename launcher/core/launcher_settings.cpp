#include "launcher_settings.h"

#include "download/base_url.h"
#include "zorv_settings.h"

LauncherSettings LauncherSettings::FromBuild() {
    LauncherSettings s;
    s.updateBaseUrl = NormaliseBaseUrl(zorv::settings::kUpdateBaseUrl);
    s.updateMirrors = SplitBaseUrls(zorv::settings::kUpdateMirrors);
    s.siteBaseUrl = zorv::settings::kSiteBaseUrl;
    s.gameDir = std::filesystem::current_path();
    s.clientRunner = zorv::settings::kClientRunner;
    s.stampOffset = zorv::settings::kLaunchStampOffset;
    std::string why;
    // The build checked the keys' form; should one still not read, a key that matches nothing
    // stands in, so that nothing unsigned is ever taken.
    if (!ParsePublicKeyList(zorv::settings::kPublisherKeys, s.publisherKeys, why))
        s.publisherKeys = {PublicKey{}};
    return s;
}
