// UTF-8, the launcher's text everywhere, to and from the UTF-16 of the Windows calls.
#pragma once

#include <string>

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
