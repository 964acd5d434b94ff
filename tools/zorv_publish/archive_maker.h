// Patch archives: 7z with LZMA2 as the launcher installs them, made by the 7-Zip program with
// fixed settings.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The settings every archive is made with, between "a" and the archive's name. Chosen for the
// launcher's extractor and for decoding on every core:
//  -t7z -m0=LZMA2      the method every extractor of ours reads
//  -mx=5               7-Zip's default level (16 MiB dictionary)
//  -mf=off             no executable filter: 7-Zip picks ARM64 or RISCV on its own for such
//                      executables, which libarchive cannot read; BCJ would be safe but cannot
//                      be asked for on its own
//  -mmt=on             every core
//  -ms=64m             solid blocks of at most 64 MiB, decodable side by side
//  -m0=LZMA2:c=32m     ... and inside each, LZMA2 blocks of 32 MiB that start afresh
//  -mhe=off            names readable without a password (and no password is ever given)
//  -snl                a link is stored as a link, never followed, and a linked folder on the
//                      way to a listed name fails the archive: publishing refuses links before
//                      this point, and the check of what was made refuses any that got in since
//                      (a game tree changed while it is archived)
//  no -snh             hard links are stored as files
const std::vector<std::string>& ArchiveSettings();

// Makes `archive` (which must not exist yet) of `entries`, names relative to `fromDir` in the
// form the archive stores them (files, and folders whose mode should travel). Runs 7zz found on
// PATH, without a shell; throws PublishError with 7-Zip's own output when it fails.
void MakeArchive(const std::filesystem::path& archive, const std::filesystem::path& fromDir,
                 const std::vector<std::string>& entries);

// The same, made whole under a hidden name beside `archive`, which is answered; putting it in
// place (or removing it) is left to the caller.
std::filesystem::path MakeArchiveBeside(const std::filesystem::path& archive,
                                        const std::filesystem::path& fromDir,
                                        const std::vector<std::string>& entries);
