// What the fuzz targets share: a check that stops the run with a readable line, and a scratch
// folder on a memory file system that lives as long as the fuzzing process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

// Stops the run (libFuzzer then saves the input) when a property of the code under test fails.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

// The fuzzer's bytes as a string.
inline std::string FuzzBytes(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A private folder under $ZORV_FUZZ_TMP (default /dev/shm), made on first use and removed when
// the process exits normally. A crash leaves it behind: the run script removes its parent.
const std::filesystem::path& FuzzScratchDir();

// Writes `bytes` to `path`, replacing it; stops the run when that fails (the machine's fault).
void WriteFuzzFile(const std::filesystem::path& path, std::string_view bytes);

// Removes everything inside `dir` but `dir` itself; stops the run when that fails.
void EmptyFuzzDir(const std::filesystem::path& dir);
