// The local item table's checksum text and the servers whose item checksum matches it.
#pragma once

#include <filesystem>
#include <vector>

// Sets g_strItemChecksum to the lower-case checksum text of the item table in `gameDir`, or
// leaves it empty when the file cannot be read.
void ComputeItemChecksum(const std::filesystem::path& gameDir);

// Pre-selection: among the first quoteCount / 8 complete server records, those whose item
// checksum equals the upper-cased g_strItemChecksum. g_nServer becomes the last of them (it keeps
// its value when none matches). Answers the matching record numbers (1-10) in order.
std::vector<int> PreselectServers(int quoteCount);
