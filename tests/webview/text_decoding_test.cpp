// The two text decoders of the web view: URL-encoded form data and HTML resources.
#include <QtTest>

#include "html_resource_text.h"
#include "simple_browser.h"

namespace {
// Puts the low byte first and adds no byte-order mark, so rows that need the mark prepend
// QChar(0xFEFF), which becomes the bytes FF FE.
QByteArray Utf16Le(const QString& text) {
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}
}  // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the test of the
// same name, so the two must be renamed together.
class TextDecodingTest : public QObject {
    Q_OBJECT
private slots:
    void decodeFormData_data();
    void decodeFormData();
    void htmlResourceText_data();
    void htmlResourceText();
};

// Names and values are paired by index. Rows with valid false still list both, because what was
// read before the fault has to stay in the lists.
void TextDecodingTest::decodeFormData_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("valid");

    using L = QStringList;
    QTest::newRow("two pairs") << "a=1&b=2" << L{"a", "b"} << L{"1", "2"} << true;
    QTest::newRow("trailing & drops the empty last pair") << "a=1&" << L{"a"} << L{"1"} << true;
    QTest::newRow("empty") << "" << L{} << L{} << true;
    QTest::newRow("escape") << "x=%41" << L{"x"} << L{"A"} << true;
    QTest::newRow("plus is a space") << "a+b=c+d" << L{"a b"} << L{"c d"} << true;
    // Each escape becomes one character of its own: %C3%a9 gives U+00C3 and U+00A9 rather than a
    // single é, so the escapes are not joined as UTF-8.
    QTest::newRow("escapes in either case, up to 255")
        << "%e9t%C3%a9=%3d%3D" << L{"\u00e9t\u00c3\u00a9"} << L{"=="} << true;
    QTest::newRow("a further = belongs to the value")
        << "k=v=w&x" << L{"k", "x"} << L{"v=w", ""} << true;
    QTest::newRow("& in a name ends the pair") << "a&b=2" << L{"a", "b"} << L{"", "2"} << true;
    QTest::newRow("a name without =") << "abc" << L{"abc"} << L{""} << true;
    QTest::newRow("one digit at the end") << "a=1&b=%4" << L{"a", "b"} << L{"1", ""} << false;
    QTest::newRow("a lone % keeps the part read")
        << "a=1&b=x%" << L{"a", "b"} << L{"1", "x"} << false;
    // Nothing after the bad escape is read: b=2 is absent, while a is kept with an empty value.
    QTest::newRow("a non-hex digit stops the decoding") << "a=%4g&b=2" << L{"a"} << L{""} << false;
}

void TextDecodingTest::decodeFormData() {
    QFETCH(QString, data);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    QFETCH(bool, valid);

    QStringList gotNames;
    QStringList gotValues;
    QCOMPARE(SimpleBrowser::DecodeFormData(data, gotNames, gotValues), valid);
    QCOMPARE(gotNames, names);
    QCOMPARE(gotValues, values);
}

void TextDecodingTest::htmlResourceText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QString html = QStringLiteral("<html>Tiếng Việt</html>");
    QTest::newRow("UTF-16 with a byte-order mark drops the mark")
        << Utf16Le(QChar(0xFEFF) + html) << html;
    QTest::newRow("UTF-16 starting <HTML in any case keeps it all")
        << Utf16Le("<hTmL>chữ") << QStringLiteral("<hTmL>chữ");
    QTest::newRow("a dangling odd byte is dropped")
        << Utf16Le(QChar(0xFEFF) + QString("ab")) + "c" << QStringLiteral("ab");
    QTest::newRow("the mark alone gives nothing") << Utf16Le(QString(QChar(0xFEFF))) << QString();
    // Without the fifth unit of <HTML these 8 bytes are taken one by one, so the expected text has
    // 8 characters, with a NUL after each letter.
    QTest::newRow("four units of <HTM are single bytes")
        << Utf16Le("<HTM") << QString::fromLatin1(Utf16Le("<HTM"));
    QTest::newRow("<HTMX is single bytes")
        << Utf16Le("<HTMX>") << QString::fromLatin1(Utf16Le("<HTMX>"));
    QTest::newRow("single bytes, one for one")
        << QByteArray("<html>Caf\xe9</html>") << QStringLiteral("<html>Café</html>");
    QTest::newRow("one byte") << QByteArray("x") << QStringLiteral("x");
    QTest::newRow("nothing") << QByteArray() << QString();
}

void TextDecodingTest::htmlResourceText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(HtmlResourceText(bytes), text);
}

// Runs without an application object, so the decoders must not depend on one. The moc include that
// follows is needed because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(TextDecodingTest)
#include "text_decoding_test.moc"
