// The player's settings of one test: kept in a folder of its own while the object lives, the
// suite's own settings folder put back after.
#pragma once

#include <QSettings>
#include <QString>

#include "temp_dir.h"

class ScopedPlayerConfig {
public:
    ScopedPlayerConfig()
        : saved_(QSettings(QSettings::IniFormat, QSettings::UserScope, "zorv", "zorv-launcher")
                     .fileName()
                     .section('/', 0, -3)) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString(folder_.path().string()));
    }
    ~ScopedPlayerConfig() {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, saved_);
    }
    ScopedPlayerConfig(const ScopedPlayerConfig&) = delete;
    ScopedPlayerConfig& operator=(const ScopedPlayerConfig&) = delete;

    const TempDir& folder() const { return folder_; }

private:
    TempDir folder_;
    QString saved_;
};
