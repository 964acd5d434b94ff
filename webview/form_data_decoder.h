// Decoding of URL-encoded form data ("name=value&name=value"), whatever holds the text.
#pragma once

#include <string>
#include <vector>

// Appends the pairs of `data` to `names` and `values`, read from left to right: '=' ends a name
// (a further '=' belongs to the value), '&' ends a pair (also while a name is read: the pair then
// has an empty value), '+' is a space and '%' with two hexadecimal digits is the character with
// that code (0 to 255). A '%' without two hexadecimal digits after it stops the decoding and the
// answer is false, with the pairs read so far kept. A last pair whose name and value are both
// empty is dropped.
bool DecodeFormPairs(const std::u16string& data, std::vector<std::u16string>& names,
                     std::vector<std::u16string>& values);
