// Refuses an archive whose entries would not fit on the disk of the game folder.
#pragma once

#include <cstdint>
#include <filesystem>

// Room kept free besides the entries themselves: a block per entry (files round up to whole
// blocks, folders take one) and a fixed reserve, so that the disk is never filled to the brim.
inline constexpr std::uint64_t kFreeSpaceReserve = 64ull << 20;
inline constexpr std::uint64_t kFreeSpacePerEntry = 4096;

// The start of the refusal, after which the sizes follow in brackets.
inline constexpr const char* kNotEnoughSpace = "không đủ dung lượng trống trên ổ đĩa";

// Throws ExtractError with a message for the player when `bytes` in `entries` entries, plus
// the margin, exceed the free space of the file system holding `folder`.
void CheckFreeSpace(const std::filesystem::path& folder, std::uint64_t bytes,
                    std::uint64_t entries);
