// Extraction alone with our own 7z reader, for bench/sevenzip_bench.py:
//   zorv-sevenzip-extract ARCHIVE DIR THREADS
// decodes ARCHIVE into the (new or empty) folder DIR on THREADS threads (0: one per core) and
// prints the seconds taken and the peak resident memory of the process.
#include "sevenzip/sevenzip_extract.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "install/archive_extract.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE DIR THREADS\n", argv[0]);
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[2]);
        const auto start = std::chrono::steady_clock::now();
        const SevenZipResult result =
            ExtractSevenZip(argv[1], argv[2], nullptr, static_cast<unsigned>(std::atoi(argv[3])));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (result.unsupported) {
            std::fprintf(stderr, "unsupported: %s\n", result.why.c_str());
            return 3;
        }
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("%zu entries in %.3f s, peak resident %ld MiB\n", result.entries.size(),
                    took.count(), usage.ru_maxrss / 1024);
    } catch (const ExtractError& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
