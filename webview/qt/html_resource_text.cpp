/*
 * Picks the encoding of an HTML resource from its first units and builds the text unit by unit,
 * reading little-endian whatever the machine's own byte order.
 */
#include "html_resource_text.h"

#include <QtEndian>

namespace {
// The caller keeps index below the number of whole units; the address need not be aligned.
char16_t UnitAt(const QByteArray& bytes, qsizetype index) {
    return qFromLittleEndian<char16_t>(bytes.constData() + 2 * index);
}

QString Utf16Text(const QByteArray& bytes, qsizetype first, qsizetype count) {
    QString text(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) text[i] = QChar(UnitAt(bytes, first + i));
    return text;
}

bool StartsWithHtmlTag(const QByteArray& bytes) {
    static constexpr char16_t kTag[] = u"<HTML";
    if (UnitAt(bytes, 0) != kTag[0]) return false;
    for (qsizetype i = 1; i < 5; ++i) {
        if (QChar(UnitAt(bytes, i)).toUpper() != QChar(kTag[i])) return false;
    }
    return true;
}
}  // namespace

QString HtmlResourceText(const QByteArray& bytes) {
    // An odd last byte is no whole unit: 11 bytes give 5 units, and the UTF-16 branches ignore the
    // eleventh byte.
    const qsizetype units = bytes.size() / 2;
    if (units >= 1 && UnitAt(bytes, 0) == 0xFEFF) return Utf16Text(bytes, 1, units - 1);
    if (units >= 5 && StartsWithHtmlTag(bytes)) return Utf16Text(bytes, 0, units);
    return QString::fromLatin1(bytes);
}
