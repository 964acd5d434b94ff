// The quoted-field rule of the three lists: every double quote counts; a field is the text
// between two recorded quote positions.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// A quote table entry that holds no quote.
inline constexpr std::int32_t kNoQuote = 9999;

// Records the position of every double quote of `text` in `table`, in order; quotes beyond the
// table's end are dropped. Answers the number of positions stored.
int IndexQuotes(const std::u16string& text, std::span<std::int32_t> table);
int IndexQuotes(const std::string& text, std::span<std::int32_t> table);

// The text between the quotes at table entries i and i + 1 (to the end of the text when the
// closing quote is missing). Answers false, with an empty field, when entry i holds no quote
// (9999, or a position past the text): the record is absent.
bool GetQuotedField(const std::u16string& text, std::span<const std::int32_t> table, int i,
                    std::u16string& field);
bool GetQuotedField(const std::string& text, std::span<const std::int32_t> table, int i,
                    std::string& field);

// True when all `count` quote slots of a record, from `first`, hold a quote.
bool RecordComplete(std::span<const std::int32_t> table, int first, int count);
