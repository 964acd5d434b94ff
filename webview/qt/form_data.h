// Decoding of URL-encoded form data ("name=value&name=value") into Qt's strings.
#pragma once

#include <QString>
#include <QStringList>

// DecodeFormPairs (form_data_decoder.h) on Qt's strings: the pairs are appended to the lists.
bool DecodeFormData(const QString& data, QStringList& names, QStringList& values);
