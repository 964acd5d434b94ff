/*
 * Runs DecodeFormPairs on the text as UTF-16 and appends its pairs to Qt's lists, also when the
 * decoding stopped early and the answer is false.
 */
#include "form_data.h"

#include "form_data_decoder.h"

bool DecodeFormData(const QString& data, QStringList& names, QStringList& values) {
    std::vector<std::u16string> decodedNames, decodedValues;
    const bool valid = DecodeFormPairs(data.toStdU16String(), decodedNames, decodedValues);
    for (const std::u16string& name : decodedNames) names.append(QString::fromStdU16String(name));
    for (const std::u16string& value : decodedValues)
        values.append(QString::fromStdU16String(value));
    return valid;
}
