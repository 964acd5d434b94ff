// Names as a case-insensitive file system (NTFS, FAT, APFS by default) compares them: two names
// that fold to the same text are one file there.
#pragma once

#include <string>
#include <string_view>

// `name` (UTF-8) with every letter in its upper case, as NTFS's own table maps it for the Latin
// (Vietnamese included), Greek and Cyrillic alphabets. Bytes that are no valid UTF-8 stay as they
// are.
std::string FoldNameCase(std::string_view name);
