#include "lists/remote_lists.h"

#include <gtest/gtest.h>

#include "files/crc32.h"
#include "temp_dir.h"

namespace {
std::u16string U(const std::string& utf8) {
    return DecodeUtf8Text(utf8);
}

std::u16string ServerField(int record, int field) {
    std::u16string out;
    GetQuotedField(g_strServerList, g_anServerQuotes, 8 * (record - 1) + 2 * (field - 1), out);
    return out;
}

int LoadServers(const std::string& utf8) {
    ResetLauncherState("http://127.0.0.1:1");
    g_strServerList = DecodeUtf8Text(utf8);
    return IndexQuotes(g_strServerList, g_anServerQuotes);
}
}  // namespace

TEST(Utf8Text, DecodingRules) {
    const struct {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"M\xC3\xA1y ch\xE1\xBB\xA7", u"Máy chủ"},
        {"a\r\nb\rc", u"a\nb\rc"},  // CR LF reads as LF, a lone CR stays
        {"ab\x1A"
         "cd",
         u"ab"},                              // 0x1A ends the text
        {"\xEF\xBB\xBFx", u"\uFEFFx"},        // the mark stays
        {"ok\x80rest", u"ok"},                // stray continuation byte
        {"ok\xC3(rest", u"ok"},               // lead byte without continuation
        {"ok\xF4\x90\x80\x80", u"ok"},        // above U+10FFFF
        {"ok\xE1\xBB", u"ok"},                // cut short at the end
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // outside the BMP: a surrogate pair
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeUtf8Text(c.bytes), c.text) << c.bytes;
}

TEST(QuoteTables, IndexingDropsExcessQuotes) {
    std::array<std::int32_t, 6> table;
    table.fill(kNoQuote);
    EXPECT_EQ(IndexQuotes(std::string("\"a\" \"b\""), table), 4);
    EXPECT_EQ(table[3], 6);
    EXPECT_EQ(table[4], kNoQuote);

    table.fill(kNoQuote);
    const std::string many(50, '"');
    EXPECT_EQ(IndexQuotes(many, table), 6);  // never past the table
    EXPECT_EQ(table[5], 5);

    ResetLauncherState("http://x");
    g_strVersionList = "\"p0.7z\" \"p1.7z\" \"p2.7z\" \"";
    g_nVersionQuotes = IndexQuotes(g_strVersionList, g_anVersionQuotes);
    EXPECT_EQ(g_nVersionQuotes / 2, 3);  // 7 quotes: the lone last one is ignored
}

TEST(QuoteTables, FieldsAndAbsentRecords) {
    const std::string text = "x\"ab\"\"\" \"tail";
    std::array<std::int32_t, 8> table;
    table.fill(kNoQuote);
    IndexQuotes(text, table);
    std::string field = "junk";
    EXPECT_TRUE(GetQuotedField(text, table, 0, field));
    EXPECT_EQ(field, "ab");
    EXPECT_TRUE(GetQuotedField(text, table, 2, field));
    EXPECT_EQ(field, "");  // two adjacent quotes
    EXPECT_TRUE(GetQuotedField(text, table, 4, field));
    EXPECT_EQ(field, "tail");  // no closing quote: to the end of the text
    field = "junk";
    EXPECT_FALSE(GetQuotedField(text, table, 6, field));  // 9999: absent, and safe
    EXPECT_EQ(field, "");
    EXPECT_FALSE(GetQuotedField(text, table, 7, field));  // last entry, no entry after it
    EXPECT_FALSE(GetQuotedField(text, table, 99, field));
}

TEST(QuoteTables, QuoteAtPosition9999ReadsAsAbsent) {
    std::string text(9999, ' ');
    text += "\"name\"";
    std::array<std::int32_t, 8> table;
    table.fill(kNoQuote);
    ASSERT_EQ(IndexQuotes(text, table), 2);
    EXPECT_EQ(table[0], 9999);
    std::string field;
    EXPECT_FALSE(GetQuotedField(text, table, 0, field));

    std::string shifted = " " + text;  // one further on, the same record is there
    table.fill(kNoQuote);
    IndexQuotes(shifted, table);
    EXPECT_TRUE(GetQuotedField(shifted, table, 0, field));
    EXPECT_EQ(field, "name");
}

TEST(ServerList, RecordsBomAndLineBreaks) {
    const std::string list =
        "\"Máy chủ 1\" \"352441C2\" \"-s1 fast\" \"item1.7z\"\r\n"
        "\"Hai\r\nDòng\" \"00000000\" \"-s2\" \"item2.7z\"\r\n"
        "\"Ba\" \"X\"";  // 12 quotes: the third record is incomplete
    EXPECT_EQ(LoadServers(list), 20);
    EXPECT_EQ(ServerField(1, 1), U("Máy chủ 1"));
    EXPECT_EQ(ServerField(1, 3), u"-s1 fast");
    EXPECT_EQ(ServerField(2, 1), U("Hai\nDòng"));
    EXPECT_EQ(ServerField(3, 1), u"Ba");
    const std::int32_t firstQuote = g_anServerQuotes[0];

    EXPECT_EQ(LoadServers("\xEF\xBB\xBF" + list), 20);
    EXPECT_EQ(g_anServerQuotes[0], firstQuote + 1);  // every position one higher
    EXPECT_EQ(ServerField(1, 1), U("Máy chủ 1"));
    EXPECT_EQ(ServerField(2, 4), u"item2.7z");
}

TEST(ServerList, PreselectionMatchesUpperCaseOnlyAndKeepsTheLast) {
    const int quotes = LoadServers(
        "\"A\" \"352441C2\" \"-a\" \"a.7z\" \"B\" \"352441c2\" \"-b\" \"b.7z\" "
        "\"C\" \"352441C2\" \"-c\" \"c.7z\" \"D\" \"352441C2\"");  // D is incomplete
    g_strItemChecksum = u"352441c2";                               // the item table "abc"
    EXPECT_EQ(PreselectServers(quotes), (std::vector<int>{1, 3}));
    EXPECT_EQ(g_nServer, 3);
    EXPECT_EQ(g_strItemChecksum, u"352441C2");

    LoadServers("\"A\" \"11111111\" \"-a\" \"a.7z\"");
    g_strItemChecksum = u"352441c2";
    EXPECT_TRUE(PreselectServers(8).empty());
    EXPECT_EQ(g_nServer, 0);
}

TEST(ServerList, ItemChecksumOfTheLocalTable) {
    TempDir dir;
    ResetLauncherState("http://x");
    ComputeItemChecksum(dir.path());
    EXPECT_EQ(g_strItemChecksum, u"");  // no table: stays empty
    WriteFile(dir / kItemTablePath, "abc");
    ComputeItemChecksum(dir.path());
    EXPECT_EQ(g_strItemChecksum, u"352441c2");
}
