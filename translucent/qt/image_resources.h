#pragma once

#include <QImage>
#include <QString>

// Images travel with the program in the Qt resource system, one alias per (type, id):
// ":/PNG/131" is image 131 of type "PNG".
QString ResourcePath(int id, const char* type);

// The picture stored under (type, id), decoded to 32-bit premultiplied ARGB at its own size.
// A missing or undecodable resource gives a null image. Every call decodes anew, so two loads
// are two independent images.
QImage LoadImageFromResource(int id, const char* type);

// The same for a picture in a file.
QImage LoadImageFromFile(const QString& path);

// Whether the file can be opened for reading.
bool FileExists(const QString& path);

// Copies the bytes of resource (type, id) into the file, creating or truncating it. False when
// the resource is missing or empty, or when not every byte could be written.
bool WriteResourceToFile(const char* type, int id, const QString& path);

// The folder of the running executable, with a trailing '/'.
QString GetModuleFolder();

// Everything up to and including the last '/' of path; empty when path has none.
QString FolderOfPath(const QString& path);
