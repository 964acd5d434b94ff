// Quote indexing and fields of the three lists, on any bytes: read as bytes (the file-check and
// version lists) and as decoded UTF-8 (the server list), into quote tables of every size in use.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8_text.h"
#include "fuzz_support.h"
#include "lists/launcher_state.h"
#include "lists/quoted_fields.h"

namespace {

template <typename Text>
void CheckQuotes(const Text& text, std::size_t slots) {
    std::vector<std::int32_t> table(slots, kNoQuote);
    const int stored = IndexQuotes(text, table);

    std::vector<std::size_t> quotes;
    for (std::size_t pos = 0; pos < text.size(); ++pos)
        if (text[pos] == '"') quotes.push_back(pos);
    FUZZ_CHECK(stored == static_cast<int>(std::min(quotes.size(), slots)));
    for (int k = 0; k < static_cast<int>(slots); ++k) {
        if (k < stored)
            FUZZ_CHECK(table[k] == static_cast<std::int32_t>(quotes[k]));
        else
            FUZZ_CHECK(table[k] == kNoQuote);
    }

    const auto holds = [&](int k) { return k < stored && table[k] != kNoQuote; };
    for (int i = -1; i <= static_cast<int>(slots); ++i) {
        Text field = text;  // must be cleared on every answer
        const bool present = GetQuotedField(text, table, i, field);
        FUZZ_CHECK(present == (i >= 0 && holds(i)));
        if (!present) {
            FUZZ_CHECK(field.empty());
            continue;
        }
        const std::size_t start = static_cast<std::size_t>(table[i]) + 1;
        FUZZ_CHECK(start + field.size() <= text.size());
        FUZZ_CHECK(text.compare(start, field.size(), field) == 0);
        if (holds(i + 1)) {
            FUZZ_CHECK(start + field.size() == static_cast<std::size_t>(table[i + 1]));
        } else {
            // No closing quote recorded: the field runs to the end of the text.
            FUZZ_CHECK(start + field.size() == text.size() ||
                       start + field.size() == static_cast<std::size_t>(kNoQuote));
        }
    }

    for (int first = -1; first <= static_cast<int>(slots); ++first) {
        for (int count : {0, 1, 2, 3, 4, 6, 8}) {
            bool expected = first >= 0 && first + count <= static_cast<int>(slots);
            for (int k = first; expected && k < first + count; ++k) expected = table[k] != kNoQuote;
            FUZZ_CHECK(RecordComplete(table, first, count) == expected);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the table size and the reading; the rest is the list.
    static constexpr std::array<std::size_t, 6> kSlots = {
        0, 1, 7, kIpQuoteSlots, kServerQuoteSlots, kVersionQuoteSlots};
    const std::size_t slots = kSlots[data[0] % kSlots.size()];
    const std::string bytes = FuzzBytes(data + 1, size - 1);
    switch ((data[0] / kSlots.size()) % 3) {
        case 0:
            CheckQuotes(bytes, slots);
            break;
        case 1:
            CheckQuotes(DecodeUtf8Text(bytes), slots);
            break;
        default:
            CheckQuotes(WidenBytes(bytes), slots);
            break;
    }
    return 0;
}
