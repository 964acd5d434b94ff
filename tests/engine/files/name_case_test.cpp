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
        {"αβγ ως", "ΑΒΓ ΩΣ"},  // final sigma is Σ in NTFS's table too
        {"привет ёж", "ПРИВЕТ ЁЖ"},
        // Letters the hand-written ranges missed, one or more of each block.
        {"ґанок Ґ", "ҐАНОК Ґ"},                              // Ukrainian ґ (Cyrillic)
        {"ѣ ѳ ѵ ҙ ӂ ӏ ӑ ӿ", "Ѣ Ѳ Ѵ Ҙ Ӂ Ӏ Ӑ Ӿ"},              // Cyrillic beyond я and џ
        {"ԁ ԯ", "Ԁ Ԯ"},                                  // Cyrillic Supplement
        {"ꙁ ꚛ", "Ꙁ Ꚛ"},                              // Cyrillic Extended-B
        {"ⷠ ᲀ", "ⷠ В"},                                   // Extended-A marks stay; ᲀ is a В
        {"ａｂｃｚ．ｔｘｔ", "ＡＢＣＺ．ＴＸＴ"},            // fullwidth Latin
        {"աբգ ֆ", "ԱԲԳ Ֆ"},                                  // Armenian
        {"ά έ ή ί ό ύ ώ ΐ ϊ ϋ", "Ά Έ Ή Ί Ό Ύ Ώ ΐ Ϊ Ϋ"},      // accented Greek (ΐ has no single)
        {"ἀ ᾀ ῥ", "Ἀ ᾈ Ῥ"},                                  // Greek Extended
        {"ƀ ƃ ǆ ǅ ǉ ǎ ǝ ȁ ȳ ɂ ɏ", "Ƀ Ƃ Ǆ Ǆ Ǉ Ǎ Ǝ Ȁ Ȳ Ɂ Ɏ"},  // Latin Extended-B
        {"ɐ ɓ ʒ", "Ɐ Ɓ Ʒ"},                                  // IPA letters with capitals
        {"ⱥ ꝺ ꞵ", "Ⱥ Ꝺ Ꞵ"},                       // Latin Extended-C and -D
        {"ⓐ ⅰ", "Ⓐ Ⅰ"},                                      // circled letters, Roman numerals
        {"ꭰ ᏸ", "Ꭰ Ᏸ"},                                  // Cherokee
        {"ı ſ µ", "I S Μ"},                                  // Unicode maps them to I, S, Μ
        {"ß ǰ ŉ", "ß ǰ ŉ"},                                  // only a mapping to several letters
        {"K Å", "K Å"},                    // Kelvin and Ångström signs keep theirs
        {"𐐨 𞤢", "𐐨 𞤢"},        // beyond the Basic Plane: NTFS keeps
        {"\xff\xc3", "\xff\xc3"},          // no UTF-8: kept byte for byte
        {"\xed\xa0\x80", "\xed\xa0\x80"},  // a surrogate: kept
        {"\xe0\x81\x81", "\xe0\x81\x81"},  // an overlong 'A': kept
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FoldNameCase(c.name), c.folded) << c.name;
}
