// Writes the Qt resource file that names every image by its launcher id:
// :/PNG/<id> for the skin and buttons, :/ICON/128 for the icon.
#pragma once

#include <QList>
#include <QString>

namespace zorv::art {

struct IconFile {
    QString alias;  // "128", "128-16", ...
    QString path;   // relative to the resource file
};

bool writeQrc(const QString& fileName, const QList<int>& pngIds, const QList<IconFile>& icons);

}  // namespace zorv::art
