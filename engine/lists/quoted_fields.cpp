/*
 * Finds quoted fields in two steps: the text is scanned once for its quotes, then fields are cut
 * out by table entry without another scan. Two templates do this for both character widths, and
 * the public overloads forward to them.
 */
#include "lists/quoted_fields.h"

#include <algorithm>

namespace {

template <typename Text>
int IndexQuotesIn(const Text& text, std::span<std::int32_t> table) {
    // Entries past the count answered are left as they were.
    int stored = 0;
    for (std::size_t pos = 0; pos < text.size() && stored < static_cast<int>(table.size()); ++pos) {
        if (text[pos] == u'"') table[stored++] = static_cast<std::int32_t>(pos);
    }
    return stored;
}

template <typename Text>
bool QuotedFieldOf(const Text& text, std::span<const std::int32_t> table, int i, Text& field) {
    field.clear();
    if (i < 0 || i >= static_cast<int>(table.size())) return false;
    const std::int64_t a = table[i];
    const std::int64_t length = static_cast<std::int64_t>(text.size());
    if (a == kNoQuote || a < 0 || a + 1 > length) return false;
    const std::int64_t b = i + 1 < static_cast<int>(table.size()) ? table[i + 1] : kNoQuote;
    // For a"bc"d the quotes stand at 1 and 4, so count is min(4 - 1 - 1, 6 - 2) = 2 and the field
    // is bc. Two quotes side by side give 0: an empty field, but still a present one.
    const std::int64_t count = std::min(b - a - 1, length - (a + 1));
    if (count > 0)
        field = text.substr(static_cast<std::size_t>(a + 1), static_cast<std::size_t>(count));
    return true;
}

}  // namespace

int IndexQuotes(const std::u16string& text, std::span<std::int32_t> table) {
    return IndexQuotesIn(text, table);
}

int IndexQuotes(const std::string& text, std::span<std::int32_t> table) {
    return IndexQuotesIn(text, table);
}

bool GetQuotedField(const std::u16string& text, std::span<const std::int32_t> table, int i,
                    std::u16string& field) {
    return QuotedFieldOf(text, table, i, field);
}

bool GetQuotedField(const std::string& text, std::span<const std::int32_t> table, int i,
                    std::string& field) {
    return QuotedFieldOf(text, table, i, field);
}

bool RecordComplete(std::span<const std::int32_t> table, int first, int count) {
    // A range that does not fit the table is answered as incomplete, before an iterator is formed
    // past its end.
    if (first < 0 || count < 0 || first + count > static_cast<int>(table.size())) return false;
    return std::none_of(table.begin() + first, table.begin() + first + count,
                        [](std::int32_t q) { return q == kNoQuote; });
}
