// Something that sees an archive's bytes as they are written, so that a check (a hash, a
// decoder) costs no second read of the file.
#pragma once

#include <cstddef>
#include <vector>

class ByteObserver {
public:
    virtual ~ByteObserver() = default;
    // The file starts over from byte 0: forget everything seen so far.
    virtual void Restart() = 0;
    // The next bytes of the file, in order. Every byte that ends up in the file passes here
    // exactly once; a kept partial file is read back and passed before the new bytes.
    virtual void Bytes(const void* data, std::size_t size) = 0;
};

using ByteObservers = std::vector<ByteObserver*>;
