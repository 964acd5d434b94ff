// UTF-8 text as the launcher reads its server list, and the conversions its fields need.
#pragma once

#include <filesystem>
#include <string>

// UTF-8 bytes as the launcher reads its server list: CR LF becomes LF, a byte 0x1A ends the
// text, a byte-order mark stays as U+FEFF, and a decoding failure (a stray continuation byte, a
// missing continuation, an overlong form, a surrogate, a value above U+10FFFF) ends the text there.
std::u16string DecodeUtf8Text(const std::string& bytes);

// A whole local file through DecodeUtf8Text; empty when the file cannot be opened.
std::u16string ReadUtf8TextFile(const std::filesystem::path& path);

// Byte text widened one byte to one 16-bit unit, and back (keeping the low 8 bits).
std::u16string WidenBytes(const std::string& bytes);
std::string NarrowLow8(const std::u16string& text);

// UTF-16 to UTF-8 for showing or passing on server-list text.
std::string ToUtf8(const std::u16string& text);
