/*
 * Turns (type, id) pairs into Qt resource paths, decodes pictures from resources or disk into one
 * pixel format, and copies raw resource bytes out to files.
 */
#include "image_resources.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

QString ResourcePath(int id, const char* type) {
    return QStringLiteral(":/%1/%2").arg(QString::fromLatin1(type)).arg(id);
}

QImage LoadImageFromFile(const QString& path) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage LoadImageFromResource(int id, const char* type) {
    return LoadImageFromFile(ResourcePath(id, type));
}

bool FileExists(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

bool WriteResourceToFile(const char* type, int id, const QString& path) {
    QFile resource(ResourcePath(id, type));
    if (!resource.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = resource.readAll();
    // Checked before the target is opened, so a missing or empty resource leaves an existing file
    // untouched.
    if (bytes.isEmpty()) return false;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const qint64 written = out.write(bytes);
    // write may only fill QFile's buffer; flush brings out a failure such as a full disk before
    // success is reported.
    return written == bytes.size() && out.flush();
}

QString FolderOfPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // For "/opt/app/demo" the last slash is at 8, so left(9) gives "/opt/app/".
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString GetModuleFolder() {
    return FolderOfPath(QCoreApplication::applicationFilePath());
}
