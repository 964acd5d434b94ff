// "game.ver": how many version patches of the version list are installed.
#pragma once

#include <filesystem>
#include <string>

// The version text of "game.ver" in `gameDir`: the last white-space separated word of the file.
// A missing or unreadable file is created holding 0 and "0" is answered. A word too long to be a
// version number counts as 0. An empty file gives "".
std::string ReadInstalledVersion(const std::filesystem::path& gameDir);

// Rewrites "game.ver" with `version` in decimal, nothing else. Answers whether it was written.
bool WriteInstalledVersion(const std::filesystem::path& gameDir, int version);

// The version text read as a number the way the Windows run time's _wtoi does: leading white
// space, an optional sign, then digits up to the first other character; 0 when there is none.
int VersionNumber(const std::string& text);

inline constexpr const char* kVersionFileName = "game.ver";
