#include "files/name_case.h"

#include <gtest/gtest.h>

TEST(NameCase, FoldsAsNtfsCompares) {
    const struct {
        const char* name;
        const char* folded;
    } cases[] = {
        {"readme.TXT", "README.TXT"},
        {"a1_-.~", "A1_-.~"},
        {"Dữ liệu/tệp ảnh.png", "DỮ LIỆU/TỆP ẢNH.PNG"},
        {"đường ơi ư", "ĐƯỜNG ƠI Ư"},
        {"àéîõüýÿ", "ÀÉÎÕÜÝŸ"},
        {"÷×", "÷×"},
        {"ăĩũ ĺľ žź", "ĂĨŨ ĹĽ ŽŹ"},
        {"αβγ ως", "ΑΒΓ Ως"},  // final sigma stays apart
        {"привет ёж", "ПРИВЕТ ЁЖ"},
        {"ı", "ı"},                        // dotless i is not I
        {"\xff\xc3", "\xff\xc3"},          // no UTF-8: kept byte for byte
        {"\xed\xa0\x80", "\xed\xa0\x80"},  // a surrogate: kept
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FoldNameCase(c.name), c.folded) << c.name;
}
