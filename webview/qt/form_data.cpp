#include "form_data.h"

#include <utility>

namespace {
int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}
}  // namespace

bool DecodeFormData(const QString& data, QStringList& names, QStringList& values) {
    QString name;
    QString value;
    bool inValue = false;
    bool valid = true;
    const auto endPair = [&] {
        names.append(std::exchange(name, QString()));
        values.append(std::exchange(value, QString()));
        inValue = false;
    };
    for (qsizetype i = 0; i < data.size(); ++i) {
        QChar c = data[i];
        if (c == u'=' && !inValue) {
            inValue = true;
            continue;
        }
        if (c == u'&') {
            endPair();
            continue;
        }
        if (c == u'+') {
            c = u' ';
        } else if (c == u'%') {
            const int high = i + 1 < data.size() ? HexValue(data[i + 1]) : -1;
            const int low = i + 2 < data.size() ? HexValue(data[i + 2]) : -1;
            if (high < 0 || low < 0) {
                valid = false;
                break;
            }
            c = QChar(char16_t(high * 16 + low));
            i += 2;
        }
        (inValue ? value : name).append(c);
    }
    if (!name.isEmpty() || !value.isEmpty()) endPair();
    return valid;
}
