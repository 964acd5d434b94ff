#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <new>

#include "platform/sha256.h"

namespace {

// One algorithm handle for the process, opened on first use and kept.
BCRYPT_ALG_HANDLE Algorithm() {
    static const BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        if (BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr,
                                        BCRYPT_HASH_REUSABLE_FLAG) < 0)
            h = nullptr;
        return h;
    }();
    return algorithm;
}

}  // namespace

Sha256::Sha256() {
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!Algorithm() ||
        BCryptCreateHash(Algorithm(), &hash, nullptr, 0, nullptr, 0, BCRYPT_HASH_REUSABLE_FLAG) < 0)
        throw std::bad_alloc();
    state_ = hash;
}

Sha256::~Sha256() {
    BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(state_));
}

void Sha256::Update(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const UCHAR*>(data);
    while (size > 0) {  // BCrypt takes at most 4 GiB a call
        const ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
        BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(state_), const_cast<UCHAR*>(bytes), piece,
                       0);
        bytes += piece;
        size -= piece;
    }
}

void Sha256::Restart() {
    Final();
}

Sha256::Digest Sha256::Final() {
    Digest digest{};
    // A reusable hash starts afresh after it is finished.
    BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(state_), digest.data(), digest.size(), 0);
    return digest;
}
