// The text of an HTML resource, whose bytes come in one of three encodings.
#pragma once

#include <QByteArray>
#include <QString>

// With u the number of whole 16-bit little-endian units in `bytes`:
// - u >= 1 and the first unit is the byte-order mark 0xFEFF: the UTF-16 text after the mark;
// - u >= 5 and the first units are '<' and "HTML" in any case: the UTF-16 text of all u units;
// - otherwise the bytes one for one as Latin-1 characters (the single-byte code page).
QString HtmlResourceText(const QByteArray& bytes);
