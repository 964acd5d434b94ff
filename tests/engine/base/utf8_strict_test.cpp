// Strict UTF-8 in the server list: only the shortest form of a character decodes, and no
// surrogate stands alone, so no byte sequence can smuggle a quote into a field.
#include <gtest/gtest.h>

#include "base/utf8_text.h"
#include "lists/launcher_state.h"
#include "lists/quoted_fields.h"

TEST(Utf8Strict, OverlongFormsAndSurrogatesEndTheText) {
    const struct {
        const char* what;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"overlong quote, two bytes", "ok\xC0\xA2rest", u"ok"},
        {"overlong quote, C1 lead", "ok\xC1\xA2rest", u"ok"},
        {"overlong quote, three bytes", "ok\xE0\x80\xA2rest", u"ok"},
        {"overlong quote, four bytes", "ok\xF0\x80\x80\xA2rest", u"ok"},
        {"overlong NUL", "ok\xC0\x80rest", u"ok"},
        {"overlong U+07FF in three bytes", "ok\xE0\x9F\xBFrest", u"ok"},
        {"overlong U+FFFF in four bytes", "ok\xF0\x8F\xBF\xBFrest", u"ok"},
        {"high surrogate", "ok\xED\xA0\x80rest", u"ok"},
        {"low surrogate", "ok\xED\xBF\xBFrest", u"ok"},
        {"surrogate pair written as two", "ok\xED\xA0\xBD\xED\xB8\x80rest", u"ok"},
        // The edges that stay valid.
        {"smallest two-byte", "\xC2\x80", u"\u0080"},
        {"smallest three-byte", "\xE0\xA0\x80", u"\u0800"},
        {"last before the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
        {"first after the surrogates", "\xEE\x80\x80", u"\uE000"},
        {"last of the BMP", "\xEF\xBF\xBF", u"\uFFFF"},
        {"smallest four-byte: a pair", "\xF0\x90\x80\x80", u"\U00010000"},
        {"last character: a pair", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"past the last character", "ok\xF4\x90\x80\x80", u"ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeUtf8Text(c.bytes), c.text) << c.what;
}

TEST(Utf8Strict, AnOverlongQuoteSplitsNoField) {
    ResetLauncherState("http://127.0.0.1:1");
    // Decoded leniently, C0 A2 would be a quote: the name would end at "Máy" and every later
    // field would shift by one.
    g_strServerList = DecodeUtf8Text("\"M\xC3\xA1y\xC0\xA2 x\" \"ABCD0123\" \"-s\" \"i.7z\"");
    EXPECT_EQ(IndexQuotes(g_strServerList, g_anServerQuotes), 1);
    EXPECT_EQ(g_strServerList, u"\"Máy");
}
