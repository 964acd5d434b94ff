/*
 * Decodes URL-encoded form text in one pass over its UTF-16 units, with endPair moving each
 * finished pair to the two output lists so that they grow in step.
 */
#include "form_data_decoder.h"

#include <utility>

namespace {
int HexValue(char16_t u) {
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}
}  // namespace

bool DecodeFormPairs(const std::u16string& data, std::vector<std::u16string>& names,
                     std::vector<std::u16string>& values) {
    std::u16string name;
    std::u16string value;
    bool inValue = false;
    bool valid = true;
    const auto endPair = [&] {
        names.push_back(std::exchange(name, std::u16string()));
        values.push_back(std::exchange(value, std::u16string()));
        inValue = false;
    };
    for (std::size_t i = 0; i < data.size(); ++i) {
        char16_t c = data[i];
        if (c == u'=' && !inValue) {
            inValue = true;
            continue;
        }
        if (c == u'&') {
            // An empty pair in the middle is kept: "a=1&&b=2" gives three pairs, the second with
            // empty name and value.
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
            // "%41" gives 4 * 16 + 1 = 65, 'A'. Each escape makes one unit, so "%C3%A9" gives two,
            // 0xC3 and 0xA9.
            c = static_cast<char16_t>(high * 16 + low);
            i += 2;
        }
        (inValue ? value : name).push_back(c);
    }
    // Also reached after a bad escape: "a=1%4" stops at the '%' and still appends the name a with
    // the value 1.
    if (!name.empty() || !value.empty()) endPair();
    return valid;
}
