// Base64 (the standard alphabet, with padding) for keys and signatures, decoded strictly: one
// text for one value, nothing ignored.
#pragma once

#include <string>
#include <string_view>

std::string EncodeBase64(std::string_view bytes);

// Decodes `text` into exactly `size` bytes. False for anything else: another length, a character
// outside the alphabet, spaces or line breaks, missing padding, non-zero bits in the padding.
bool DecodeBase64Exact(std::string_view text, std::size_t size, std::string& bytes);
