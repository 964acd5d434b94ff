// One rule for an update server's base address, wherever it comes from (the build, the command
// line, a mirror): the address without its trailing slashes, since paths are appended to it.
#pragma once

#include <string>
#include <vector>

std::string NormaliseBaseUrl(const std::string& url);

// A ';'-separated list of base addresses (blanks around each ignored, empty ones dropped).
std::vector<std::string> SplitBaseUrls(const std::string& list);
