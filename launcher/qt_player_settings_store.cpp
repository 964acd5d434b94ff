// The player's settings on Linux: QSettings, an INI file in the XDG config folder.
#include <QSettings>

#include "player_settings.h"

namespace {
// The file: <config folder>/zorv/zorv-launcher.ini.
constexpr const char* kOrganisation = "zorv";
constexpr const char* kApplication = "zorv-launcher";
constexpr const char* kRateLimitKey = "download/speed_limit";  // bytes a second
constexpr const char* kRunnerKey = "client/runner";
}  // namespace

PlayerSettings PlayerSettings::Load() {
    const QSettings store(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kApplication);
    PlayerSettings s;
    bool ok = false;
    const qulonglong rate = store.value(kRateLimitKey, 0).toULongLong(&ok);
    s.rateLimit = ok ? rate : 0;
    s.clientRunner = store.value(kRunnerKey).toString().trimmed().toStdString();
    return s;
}

bool PlayerSettings::Save() const {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kApplication);
    store.setValue(kRateLimitKey, static_cast<qulonglong>(rateLimit));
    store.setValue(kRunnerKey, QString::fromStdString(clientRunner));
    store.sync();
    return store.status() == QSettings::NoError;
}
