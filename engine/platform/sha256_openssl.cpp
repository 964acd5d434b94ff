/*
 * Hashes with OpenSSL's EVP interface; one context lives as long as the object and is initialised
 * again whenever a new hash begins.
 */
#include <openssl/evp.h>

#include <new>

#include "platform/sha256.h"

namespace {
EVP_MD_CTX* Context(void* state) {
    return static_cast<EVP_MD_CTX*>(state);
}
}  // namespace

Sha256::Sha256() : state_(EVP_MD_CTX_new()) {
    if (!state_) throw std::bad_alloc();
    EVP_DigestInit_ex(Context(state_), EVP_sha256(), nullptr);
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(Context(state_));
}

void Sha256::Restart() {
    EVP_DigestInit_ex(Context(state_), EVP_sha256(), nullptr);
}

void Sha256::Update(const void* data, std::size_t size) {
    EVP_DigestUpdate(Context(state_), data, size);
}

Sha256::Digest Sha256::Final() {
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(Context(state_), digest.data(), &length);
    // A finished context takes no more data until it is initialised again.
    EVP_DigestInit_ex(Context(state_), EVP_sha256(), nullptr);
    return digest;
}
