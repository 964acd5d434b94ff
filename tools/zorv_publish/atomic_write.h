// A file replaced whole: written beside the old one, flushed, then renamed into place, so that a
// reader sees either the old bytes or the new ones, never a mix.
#pragma once

#include <filesystem>
#include <string>

// Throws PublishError naming the file when it cannot be written.
void WriteFileReplacing(const std::filesystem::path& path, const std::string& bytes);

// The first half of the above: `bytes` written and flushed under a new name beside `path`, which
// is answered; renaming it onto `path` is left to the caller. Throws PublishError naming the file
// when it cannot be written (nothing is left behind then).
std::filesystem::path WriteFileBeside(const std::filesystem::path& path, const std::string& bytes);

// A name beside `path` that nothing else uses, for a file that is renamed into place later.
std::filesystem::path SiblingTempPath(const std::filesystem::path& path);
