// SHA-256 hashes as the delivery files write them: 64 lower-case hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

#include "signature/content_hash.h"

std::string HashText(const ContentHash& hash);

// False for anything but exactly 64 lower-case hexadecimal digits.
bool ParseHashText(std::string_view text, ContentHash& hash);
