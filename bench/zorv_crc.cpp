// zorv-crc FILE: the launcher's file checksum as a command of its own, for timing against cat.
#include <cstdio>

#include "files/crc32.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorv-crc FILE\n");
        return 2;
    }
    std::uint32_t crc = 0;
    if (!CCrc32().FileChecksum(argv[1], crc)) return 1;
    std::printf("%s\n", ChecksumTextUpper(crc).c_str());
    return 0;
}
