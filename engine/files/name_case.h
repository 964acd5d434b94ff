// Names as a case-insensitive file system (NTFS, FAT, APFS by default) compares them: two names
// that fold to the same text are one file there.
#pragma once

#include <string>
#include <string_view>

// `name` (UTF-8) with every letter of the Basic Multilingual Plane in its upper case by Unicode's
// simple mapping, which is what NTFS's own table holds (generated into name_case_table.inc by
// make_name_case_table.py). Letters beyond that plane (two UTF-16 units, which NTFS never folds)
// and bytes that are no valid UTF-8 stay as they are.
std::string FoldNameCase(std::string_view name);
