// Shared by the tests of our own 7z reader: a source tree with the kinds of entries games ship,
// archives made from it by 7-Zip, and a comparison of two extracted trees.
#pragma once

#include <filesystem>
#include <string>

// Writes the tree under `root`: text, noise, x86-like code (.exe/.dll), Vietnamese names,
// nested, empty files and empty folders; with `big`, also a file of several LZMA2 blocks.
void WriteSourceTree(const std::filesystem::path& root, bool big);

// `7zz a <archive> <options> .` run inside `from`; throws when 7-Zip fails.
void Make7zWith(const std::filesystem::path& archive, const std::filesystem::path& from,
                const std::string& options);

// `7zz x` of `archive` into `to`; throws when 7-Zip fails.
void Extract7zz(const std::filesystem::path& archive, const std::filesystem::path& to);

// Empty when both trees hold the same names, types, file bytes and modification times (to
// the second), else what differs first.
std::string CompareTrees(const std::filesystem::path& a, const std::filesystem::path& b);
